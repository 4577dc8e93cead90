// The application object: loading the module hands every operation to the
// host's globals library, once each, in table order. Nothing else starts.
#include "ZimGlobals.h"
#include "host/entries.h"
#include "platform/mfc/afxwin.h"

class CvorerarApp : public CWinApp {
 public:
  CvorerarApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override {
    CWinApp::InitInstance();
#define ZIM_REGISTER(num, name, R, ARGS, kind, value) ZimGSet_##name(&vorerar::ops::name);
    ZIM_OPERATIONS(ZIM_REGISTER)
#undef ZIM_REGISTER
    return TRUE;
  }
};

static CvorerarApp theApp;
VORERAR_MODULE_STARTUP(theApp);
