#include "platform/sdl/present/gl_presenter.h"

#include <SDL_opengl.h>

#include <array>
#include <cstddef>

#include "platform/sdl/present/surface_colours.h"

namespace rowfall {

// Every OpenGL call goes through a pointer that SDL looked up in the driver, so the game links
// no OpenGL library and starts where there is none.
struct GlPresenter::Functions {
  decltype(&glGetString) GetString;
  decltype(&glGetError) GetError;
  decltype(&glViewport) Viewport;
  decltype(&glClearColor) ClearColor;
  decltype(&glClear) Clear;
  decltype(&glGenTextures) GenTextures;
  decltype(&glDeleteTextures) DeleteTextures;
  decltype(&glBindTexture) BindTexture;
  decltype(&glTexParameteri) TexParameteri;
  decltype(&glTexImage2D) TexImage2D;
  decltype(&glTexSubImage2D) TexSubImage2D;
  decltype(&glPixelStorei) PixelStorei;
  decltype(&glReadPixels) ReadPixels;
  decltype(&glDrawArrays) DrawArrays;
  PFNGLACTIVETEXTUREPROC ActiveTexture;
  PFNGLGENBUFFERSPROC GenBuffers;
  PFNGLDELETEBUFFERSPROC DeleteBuffers;
  PFNGLBINDBUFFERPROC BindBuffer;
  PFNGLBUFFERDATAPROC BufferData;
  PFNGLCREATESHADERPROC CreateShader;
  PFNGLDELETESHADERPROC DeleteShader;
  PFNGLSHADERSOURCEPROC ShaderSource;
  PFNGLCOMPILESHADERPROC CompileShader;
  PFNGLGETSHADERIVPROC GetShaderiv;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
  PFNGLCREATEPROGRAMPROC CreateProgram;
  PFNGLDELETEPROGRAMPROC DeleteProgram;
  PFNGLATTACHSHADERPROC AttachShader;
  PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
  PFNGLLINKPROGRAMPROC LinkProgram;
  PFNGLGETPROGRAMIVPROC GetProgramiv;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
  PFNGLUSEPROGRAMPROC UseProgram;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
  PFNGLUNIFORM1IPROC Uniform1i;
  PFNGLUNIFORM2FPROC Uniform2f;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
};

namespace {

// The colour texture: row 0 the palette, row 1 entry 0's colour on each surface row.
constexpr int kColoursWidth = kPaletteEntries;
constexpr int kColoursHeight = 2;
static_assert(kScreenHeight <= kColoursWidth);

// Two triangles over the viewport.
constexpr const char* kQuadShader = R"(
attribute vec2 aCorner;
void main() { gl_Position = vec4(aCorner, 0.0, 1.0); }
)";

// The same over the picture's rectangle, with the position in the prescaled image (uPrescaled
// pixels, rows from the top) that smooth scaling samples for each window pixel's centre, less
// half a pixel: the point between the two prescaled pixels it blends. (A uniform of its own, not
// the fragment shader's uPrescale: OpenGL ES may give the two stages different precisions.)
constexpr const char* kScaleVertexShader = R"(
attribute vec2 aCorner;
uniform vec2 uPrescaled;
varying vec2 vPosition;
void main() {
  vec2 corner = vec2(aCorner.x + 1.0, 1.0 - aCorner.y) * 0.5;
  vPosition = corner * uPrescaled - 0.5;
  gl_Position = vec4(aCorner, 0.0, 1.0);
}
)";

constexpr const char* kPrecision = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
)";

// Every shader's size of the game's surface, kSurface, from the machine's own.
const std::string kSurfaceSize = "const vec2 kSurface = vec2(" + std::to_string(kScreenWidth) +
                                 ".0, " + std::to_string(kScreenHeight) + ".0);\n";

// The palette lookup, drawn into the 320 x 200 colour picture: each pixel's index, and its
// colour from the palette, or for index 0 its row's colour of entry 0.
constexpr const char* kColourShader = R"(
uniform sampler2D uIndices;
uniform sampler2D uColours;
const vec2 kColours = vec2(256.0, 2.0);

void main() {
  vec2 texel = floor(gl_FragCoord.xy);
  float index = floor(texture2D(uIndices, (texel + 0.5) / kSurface).r * 255.0 + 0.5);
  float zero = 1.0 - step(0.5, index);
  vec2 at = vec2(mix(index, texel.y, zero), zero);
  gl_FragColor = vec4(texture2D(uColours, (at + 0.5) / kColours).rgb, 1.0);
}
)";

// The two-step scaling in one pass over the window, from the colour picture with the
// hardware's smooth sampling; uPrescale: the whole-number factors of the nearest-neighbour
// step. For each window pixel: the two prescaled pixels either side of its sampling point, the
// surface texels they repeat and the share of the second (SharpBilinearTexel in
// look/geometry.h); then one sample placed that share past the first texel's centre, which
// the smooth sampling blends in exactly that share. The scanline look (uLines: the picture's
// height in rows and its top's distance from the window's bottom edge; a height of 0 for the
// other looks) darkens each row by the share of it that the band along a surface row's foot
// covers, as ScanlineCover and ScanlineShaded do: counted in 200ths of a row the sums are whole
// numbers, and the half added before the division keeps a quotient that is whole from falling
// just below it.
constexpr const char* kScaleShader = R"(
uniform sampler2D uPicture;
uniform vec2 uPrescale;
uniform vec2 uLines;
varying vec2 vPosition;

void main() {
  vec2 position = vPosition;
  vec2 base = floor(position);
  vec2 first = clamp(floor(base / uPrescale), vec2(0.0), kSurface - 1.0);
  vec2 second = clamp(floor((base + 1.0) / uPrescale), vec2(0.0), kSurface - 1.0);
  vec2 weight = (position - base) * (second - first);
  vec4 colour = texture2D(uPicture, (first + 0.5 + weight) / kSurface);
  if (uLines.x >= 2.0 * kSurface.y) {
    float top = (uLines.y - gl_FragCoord.y - 0.5) * kSurface.y;
    float foot = (floor((top + 0.5) / uLines.x) + 1.0) * uLines.x;
    float cover = clamp(min(foot, top + kSurface.y) - max(foot - kSurface.y, top), 0.0,
                        kSurface.y);
    colour.rgb *= 1.0 - cover * kLineDarkening;
  }
  gl_FragColor = colour;
}
)";

// What a row wholly covered by a scanline loses of its brightness, for each 200th covered.
const std::string kLineDarkeningConstant =
    "const float kLineDarkening = " +
    std::to_string(kScanlineShadeDenominator - kScanlineShadeNumerator) + ".0 / " +
    std::to_string(kScanlineShadeDenominator * kScanlineCoverWhole) + ".0;\n";

template <typename T>
bool Load(T* function, const char* name) {
  *function = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
  return *function != nullptr;
}

bool LoadFunctions(GlPresenter::Functions* gl) {
  bool ok = true;
#define ROWFALL_GL(member) ok = Load(&gl->member, "gl" #member) && ok
  ROWFALL_GL(GetString);
  ROWFALL_GL(GetError);
  ROWFALL_GL(Viewport);
  ROWFALL_GL(ClearColor);
  ROWFALL_GL(Clear);
  ROWFALL_GL(GenTextures);
  ROWFALL_GL(DeleteTextures);
  ROWFALL_GL(BindTexture);
  ROWFALL_GL(TexParameteri);
  ROWFALL_GL(TexImage2D);
  ROWFALL_GL(TexSubImage2D);
  ROWFALL_GL(PixelStorei);
  ROWFALL_GL(ReadPixels);
  ROWFALL_GL(DrawArrays);
  ROWFALL_GL(ActiveTexture);
  ROWFALL_GL(GenBuffers);
  ROWFALL_GL(DeleteBuffers);
  ROWFALL_GL(BindBuffer);
  ROWFALL_GL(BufferData);
  ROWFALL_GL(CreateShader);
  ROWFALL_GL(DeleteShader);
  ROWFALL_GL(ShaderSource);
  ROWFALL_GL(CompileShader);
  ROWFALL_GL(GetShaderiv);
  ROWFALL_GL(GetShaderInfoLog);
  ROWFALL_GL(CreateProgram);
  ROWFALL_GL(DeleteProgram);
  ROWFALL_GL(AttachShader);
  ROWFALL_GL(BindAttribLocation);
  ROWFALL_GL(LinkProgram);
  ROWFALL_GL(GetProgramiv);
  ROWFALL_GL(GetProgramInfoLog);
  ROWFALL_GL(UseProgram);
  ROWFALL_GL(GetUniformLocation);
  ROWFALL_GL(Uniform1i);
  ROWFALL_GL(Uniform2f);
  ROWFALL_GL(VertexAttribPointer);
  ROWFALL_GL(EnableVertexAttribArray);
  // Framebuffer objects: core in OpenGL ES 2 and OpenGL 3, an extension of OpenGL 2.1.
#define ROWFALL_GL_FBO(member) \
  ok = (Load(&gl->member, "gl" #member) || Load(&gl->member, "gl" #member "EXT")) && ok
  ROWFALL_GL_FBO(GenFramebuffers);
  ROWFALL_GL_FBO(DeleteFramebuffers);
  ROWFALL_GL_FBO(BindFramebuffer);
  ROWFALL_GL_FBO(FramebufferTexture2D);
  ROWFALL_GL_FBO(CheckFramebufferStatus);
#undef ROWFALL_GL_FBO
#undef ROWFALL_GL
  return ok;
}

// Asks for the context on `window`: OpenGL 2.1 first, then OpenGL ES 2.
SDL_GLContext CreateContext(SDL_Window* window, bool* es) {
  struct Choice {
    int profile;
    int major;
    int minor;
  };
  constexpr std::array<Choice, 2> kChoices{Choice{0, 2, 1},
                                           Choice{SDL_GL_CONTEXT_PROFILE_ES, 2, 0}};
  for (const Choice& choice : kChoices) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, choice.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, choice.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, choice.minor);
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
      *es = choice.profile == SDL_GL_CONTEXT_PROFILE_ES;
      return context;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<GlPresenter> GlPresenter::Create(SDL_Window* window, Look look,
                                                 std::string* error) {
  std::unique_ptr<GlPresenter> presenter(new GlPresenter);
  presenter->window_ = window;
  presenter->look_ = look;
  bool es = false;
  presenter->context_ = CreateContext(window, &es);
  presenter->es_ = es;
  if (presenter->context_ == nullptr) {
    *error = std::string("no OpenGL 2.1 or OpenGL ES 2 context: ") + SDL_GetError();
    return nullptr;
  }
  presenter->gl_ = std::make_unique<Functions>();
  if (!LoadFunctions(presenter->gl_.get())) {
    *error = "the OpenGL driver lacks functions of OpenGL 2";
    return nullptr;
  }
  // The machine paces the pictures itself; a swap that waited for the monitor would hold up
  // the game's clock (in_step_presenter.h swaps in step on a thread of its own).
  SDL_GL_SetSwapInterval(0);
  const auto* version = reinterpret_cast<const char*>(presenter->gl_->GetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(presenter->gl_->GetString(GL_RENDERER));
  // OpenGL ES's version string begins "OpenGL ES"; OpenGL's is the bare number.
  presenter->name_ = std::string(es ? "" : "OpenGL ") + (version ? version : "?") + ", " +
                     (renderer ? renderer : "?");
  if (!presenter->Build(error)) return nullptr;
  return presenter;
}

std::optional<std::string> GlPresenter::RendererName(SDL_Window* window, std::string* error) {
  bool es = false;
  SDL_GLContext context = CreateContext(window, &es);
  if (context == nullptr) {
    *error = std::string("no OpenGL 2.1 or OpenGL ES 2 context: ") + SDL_GetError();
    return std::nullopt;
  }
  decltype(&glGetString) getString = nullptr;
  std::optional<std::string> name;
  if (Load(&getString, "glGetString")) {
    if (const auto* renderer = reinterpret_cast<const char*>(getString(GL_RENDERER))) {
      name = renderer;
    }
  }
  SDL_GL_DeleteContext(context);
  if (!name.has_value()) *error = "the OpenGL driver does not name its renderer";
  return name;
}

GlPresenter::~GlPresenter() {
  if (context_ == nullptr) return;
  if (gl_ != nullptr) {
    if (colourProgram_ != 0) gl_->DeleteProgram(colourProgram_);
    if (scaleProgram_ != 0) gl_->DeleteProgram(scaleProgram_);
    const std::array<GLuint, 3> textures{indices_, colours_, picture_};
    gl_->DeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    if (framebuffer_ != 0) gl_->DeleteFramebuffers(1, &framebuffer_);
    if (quad_ != 0) gl_->DeleteBuffers(1, &quad_);
  }
  SDL_GL_DeleteContext(context_);
}

namespace {

using Functions = GlPresenter::Functions;

// One shader of the picture's, compiled; 0 and the driver's words in `error` if it does not.
GLuint CompileShader(Functions& gl, bool es, GLenum kind, const char* source, std::string* error) {
  const char* version = es ? "#version 100\n" : "#version 110\n";
  const GLuint shader = gl.CreateShader(kind);
  const std::array<const char*, 5> parts{version, kPrecision, kSurfaceSize.c_str(),
                                         kLineDarkeningConstant.c_str(), source};
  gl.ShaderSource(shader, static_cast<GLsizei>(parts.size()), parts.data(), nullptr);
  gl.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    std::array<char, 1024> log{};
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    *error = std::string("the picture's shader does not compile: ") + log.data();
    gl.DeleteShader(shader);
    return 0;
  }
  return shader;
}

// A program of two shaders, its corner attribute at 0; 0 and the reason in `error` if the
// shaders do not compile or link.
GLuint LinkProgram(Functions& gl, bool es, const char* vertexSource, const char* fragmentSource,
                   std::string* error) {
  const GLuint vertex = CompileShader(gl, es, GL_VERTEX_SHADER, vertexSource, error);
  if (vertex == 0) return 0;
  const GLuint fragment = CompileShader(gl, es, GL_FRAGMENT_SHADER, fragmentSource, error);
  if (fragment == 0) {
    gl.DeleteShader(vertex);
    return 0;
  }
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex);
  gl.AttachShader(program, fragment);
  gl.BindAttribLocation(program, 0, "aCorner");
  gl.LinkProgram(program);
  gl.DeleteShader(vertex);
  gl.DeleteShader(fragment);
  GLint linked = GL_FALSE;
  gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    std::array<char, 1024> log{};
    gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    *error = std::string("the picture's shader does not link: ") + log.data();
    gl.DeleteProgram(program);
    return 0;
  }
  return program;
}

// Two triangles over the whole viewport, as attribute 0.
GLuint MakeQuad(Functions& gl) {
  constexpr std::array<GLfloat, 8> kCorners{-1, -1, 1, -1, -1, 1, 1, 1};
  GLuint quad = 0;
  gl.GenBuffers(1, &quad);
  gl.BindBuffer(GL_ARRAY_BUFFER, quad);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners.data(), GL_STATIC_DRAW);
  gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl.EnableVertexAttribArray(0);
  return quad;
}

// An empty texture on `unit`, clamped at its edges.
GLuint MakeTexture(Functions& gl, GLenum unit, GLint format, int w, int h, GLint filter) {
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.ActiveTexture(unit);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, static_cast<GLenum>(format), GL_UNSIGNED_BYTE,
                nullptr);
  return texture;
}

}  // namespace

bool GlPresenter::Build(std::string* error) {
  Functions& gl = *gl_;
  colourProgram_ = LinkProgram(gl, es_, kQuadShader, kColourShader, error);
  if (colourProgram_ == 0) return false;
  gl.UseProgram(colourProgram_);
  gl.Uniform1i(gl.GetUniformLocation(colourProgram_, "uIndices"), 0);
  gl.Uniform1i(gl.GetUniformLocation(colourProgram_, "uColours"), 1);
  scaleProgram_ = LinkProgram(gl, es_, kScaleVertexShader, kScaleShader, error);
  if (scaleProgram_ == 0) return false;
  gl.UseProgram(scaleProgram_);
  gl.Uniform1i(gl.GetUniformLocation(scaleProgram_, "uPicture"), 2);
  prescaleLocation_ = gl.GetUniformLocation(scaleProgram_, "uPrescale");
  prescaledLocation_ = gl.GetUniformLocation(scaleProgram_, "uPrescaled");
  linesLocation_ = gl.GetUniformLocation(scaleProgram_, "uLines");
  quad_ = MakeQuad(gl);
  return BuildTextures(error);
}

bool GlPresenter::BuildTextures(std::string* error) {
  Functions& gl = *gl_;
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  indices_ = MakeTexture(gl, GL_TEXTURE0, GL_LUMINANCE, kScreenWidth, kScreenHeight, GL_NEAREST);
  colours_ = MakeTexture(gl, GL_TEXTURE1, GL_RGBA, kColoursWidth, kColoursHeight, GL_NEAREST);
  picture_ = MakeTexture(gl, GL_TEXTURE2, GL_RGBA, kScreenWidth, kScreenHeight, GL_LINEAR);
  // The colour picture is drawn into its texture through a framebuffer.
  gl.GenFramebuffers(1, &framebuffer_);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_, 0);
  const GLenum complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.ClearColor(0, 0, 0, 1);
  if (complete != GL_FRAMEBUFFER_COMPLETE || gl.GetError() != GL_NO_ERROR) {
    *error = "the OpenGL driver refused the picture's textures";
    return false;
  }
  return true;
}

void GlPresenter::Draw(const IndexedPicture& picture) {
  Functions& gl = *gl_;
  // The colours widened on the way, as the DAC did: the same widening as every other path.
  std::array<uint8_t, kColoursWidth * kColoursHeight * 4> colours{};
  auto put = [&colours](size_t slot, DacColour dac) {
    const uint32_t argb = ArgbFromDac(dac);
    colours[slot * 4 + 0] = static_cast<uint8_t>(argb >> 16);
    colours[slot * 4 + 1] = static_cast<uint8_t>(argb >> 8);
    colours[slot * 4 + 2] = static_cast<uint8_t>(argb);
    colours[slot * 4 + 3] = 0xFF;
  };
  for (size_t i = 0; i < kPaletteEntries; ++i) put(i, picture.palette[i]);
  for (size_t y = 0; y < kScreenHeight; ++y) put(kColoursWidth + y, picture.entryZeroByRow[y]);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kScreenWidth, kScreenHeight, GL_LUMINANCE,
                   GL_UNSIGNED_BYTE, picture.pixels.data());
  gl.ActiveTexture(GL_TEXTURE1);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kColoursWidth, kColoursHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                   colours.data());

  // The palette lookup, at the surface's own size: a twentieth of the window's pixels at
  // 1280 x 960.
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.Viewport(0, 0, kScreenWidth, kScreenHeight);
  gl.UseProgram(colourProgram_);
  gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

  // The one draw over the window.
  PixelSize drawable{};
  SDL_GL_GetDrawableSize(window_, &drawable.w, &drawable.h);
  gl.Viewport(0, 0, drawable.w, drawable.h);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  const PictureLayout layout = LayOut(drawable, look_);
  const PixelRect& rect = layout.picture;
  if (rect.w <= 0 || rect.h <= 0) return;
  const PixelSize prescale = layout.prescale;
  gl.Viewport(rect.x, drawable.h - rect.y - rect.h, rect.w, rect.h);
  gl.UseProgram(scaleProgram_);
  gl.Uniform2f(prescaleLocation_, static_cast<GLfloat>(prescale.w),
               static_cast<GLfloat>(prescale.h));
  gl.Uniform2f(prescaledLocation_, static_cast<GLfloat>(kScreenWidth * prescale.w),
               static_cast<GLfloat>(kScreenHeight * prescale.h));
  const bool lines = look_ == Look::kScanlines;
  gl.Uniform2f(linesLocation_, lines ? static_cast<GLfloat>(rect.h) : 0.0f,
               static_cast<GLfloat>(drawable.h - rect.y));
  gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

bool GlPresenter::SwapInStepWithTheDisplay() {
  return SDL_GL_SetSwapInterval(1) == 0;
}

void GlPresenter::TakeContext() {
  SDL_GL_MakeCurrent(window_, context_);
}

void GlPresenter::LetGoOfContext() {
  SDL_GL_MakeCurrent(window_, nullptr);
}

void GlPresenter::Present() {
  SDL_GL_SwapWindow(window_);
}

bool GlPresenter::ReadBack(std::vector<uint32_t>* argb, PixelSize* size) {
  SDL_GL_GetDrawableSize(window_, &size->w, &size->h);
  const auto w = static_cast<size_t>(size->w);
  const auto h = static_cast<size_t>(size->h);
  std::vector<uint8_t> rgba(w * h * 4);
  gl_->ReadPixels(0, 0, size->w, size->h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (gl_->GetError() != GL_NO_ERROR) return false;
  argb->resize(w * h);
  for (size_t y = 0; y < h; ++y) {
    // OpenGL's rows go up from the bottom.
    const uint8_t* row = &rgba[(h - 1 - y) * w * 4];
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* p = row + x * 4;
      (*argb)[y * w + x] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  return true;
}

void GlPresenter::HandleRenderReset(bool /*deviceLost*/) {
  // Every picture is uploaded whole and drawn from scratch, so there is nothing to restore.
}

}  // namespace rowfall
