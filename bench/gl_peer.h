// Mesa's llvmpipe as the peer of the software Direct3D device: an OpenGL
// context through EGL without a window system, drawing into a framebuffer
// object of RGBA8 colour and 16-bit depth.
#pragma once

#ifdef VORERAR_BENCH_GL

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <string>

class GlPeer {
 public:
  // False when no llvmpipe context can be made.
  bool Open(int width, int height) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return false;
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint n = 0;
    // Surfaceless displays may offer no configs; a context without one
    // (EGL_KHR_no_config_context) renders into framebuffer objects.
    if (!eglChooseConfig(display_, configAttribs, &config, 1, &n) || n == 0)
      config = EGL_NO_CONFIG_KHR;
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT) return false;
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = r != nullptr ? r : "?";
    framebuffer_ = MakeFramebuffer(width, height);
    if (framebuffer_ == 0) return false;
    glViewport(0, 0, width, height);
    return glGetError() == GL_NO_ERROR;
  }

  // A framebuffer object of the given size, bound; 0 when incomplete.
  static GLuint MakeFramebuffer(int width, int height) {
    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? fbo : 0;
  }

  // Makes the context current again (a program may hold several).
  void MakeCurrent() const {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }

  GLuint Framebuffer() const { return framebuffer_; }
  const std::string& Renderer() const { return renderer_; }

  // The display stays initialised: other peers of the program share it.
  ~GlPeer() {
    if (display_ != EGL_NO_DISPLAY) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    }
  }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint framebuffer_ = 0;
  std::string renderer_;
};

#endif  // VORERAR_BENCH_GL
