// Loading the module registers every operation once, in table order, and
// exports nothing by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "ZimGlobals.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// The names a DLL exports, from the export directory of its loaded image;
// `ok` says whether it could be loaded.
std::set<std::string> DynamicSymbols(const char* library, bool* ok) {
  std::set<std::string> names;
  HMODULE module = LoadLibraryA(library);
  *ok = module != nullptr;
  if (module == nullptr) return names;
  // The module handle is the address the image is mapped at, so header offsets and relative
  // virtual addresses are added to it directly.
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A size of 0 means no export directory: the set stays empty while ok is true, unlike a library
  // that failed to load.
  if (dir.Size != 0) {
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    // This walks the name table, so a function exported by ordinal alone does not appear in the
    // set.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
      names.insert(reinterpret_cast<const char*>(base + nameRvas[i]));
    }
  }
  return names;
}
#else
// The defined dynamic symbols of a library; `ok` says whether nm read it.
std::set<std::string> DynamicSymbols(const char* library, bool* ok) {
  std::set<std::string> names;
  std::string command = std::string("nm -D --defined-only '") + library + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  *ok = false;
  if (p == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    // nm prints address, type and name, so "00001139 T foo" gives "foo" and the line end stripped
    // below.
    std::size_t space = s.find_last_of(' ');
    std::string name = s.substr(space + 1);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    names.insert(name);
  }
  *ok = pclose(p) == 0;
  return names;
}
#endif

TEST(Registration, EverySetterIsCalledOnceInTableOrder) {
  EXPECT_EQ(ZimGRegisteredCount(), ZIM_OPERATION_COUNT);
  // Operations count from 1. Each setter must come exactly one place after its predecessor, so a
  // gap or a swap fails; the first one's place is left open.
  for (int n = 1; n <= ZIM_OPERATION_COUNT; ++n) {
    EXPECT_EQ(ZimGSetterCalls(n), 1) << "operation " << n;
    if (n > 1) {
      EXPECT_EQ(ZimGSetterOrder(n), ZimGSetterOrder(n - 1) + 1) << "operation " << n;
    }
  }
}

TEST(Registration, LoadingAgainRegistersNothingTwice) {
  // A repeated load still answers 1, but the first setter's call count must not grow.
  EXPECT_EQ(ZimGLoadVorerar(VORERAR_LIBRARY), 1);
  EXPECT_EQ(ZimGSetterCalls(1), 1);
  EXPECT_EQ(ZimGLoadVorerar("/nonexistent/libvorerar.so"), 0);
}

TEST(Registration, ModuleExportsNoOperationByName) {
  bool ok = false;
  std::set<std::string> symbols = DynamicSymbols(VORERAR_LIBRARY, &ok);
  // Without this stop, an unreadable library would leave the set empty and the loop would pass
  // without checking a name.
  ASSERT_TRUE(ok) << "nm could not read " << VORERAR_LIBRARY;
  for (const std::string& s : symbols) {
    EXPECT_EQ(s.find("zimShow"), std::string::npos) << s;
    EXPECT_EQ(s.find("vorerar"), std::string::npos) << s;
  }
}

TEST(Registration, GlobalsLibraryExportsEverySetter) {
  bool ok = false;
  std::set<std::string> symbols = DynamicSymbols(ZIMGLOBALS_LIBRARY, &ok);
  ASSERT_TRUE(ok);
  int setters = 0;
// Expanded for each operation in the table, this looks up both the setter and the plain name. The
// tally catches a table that lost or gained entries.
#define ZIM_EXPECT_SETTER(num, name, R, ARGS, kind, value)            \
  EXPECT_EQ(symbols.count("ZimGSet_" #name), 1u) << "ZimGSet_" #name; \
  EXPECT_EQ(symbols.count(#name), 1u) << #name;                       \
  ++setters;
  ZIM_OPERATIONS(ZIM_EXPECT_SETTER)
#undef ZIM_EXPECT_SETTER
  EXPECT_EQ(setters, 154);
}

}  // namespace
