// Screen texts (draw kind 5) of the text container and of the overlay sets:
// one pass over the texts of every font's height elements, in the element's
// font, with the font, the alignment and the colour handed to the renderer
// only when they change, the queued texts flushed before each change.
#pragma once

#include <vector>

#include "content/font.h"
#include "content/textlayout.h"
#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"

namespace vorerar {

// What one pass draws and how.
struct zimShowScreenTextPass {
  // The texts of `fonts`, by their index in `texts`, at the screen points of
  // their vertices.
  zimShowScreenTextPass(zimShowBuffer<zimShowFont>& fontRecords,
                        const zimShowBuffer<zimShowTextData*>& textRecords,
                        const zimShowCustomVertex2lBuffer& screenPoints)
      : fonts(&fontRecords),
        texts(textRecords.data),
        textCount(textRecords.count),
        points(reinterpret_cast<const POINT*>(screenPoints.data)),
        pointCount(screenPoints.count) {}

  zimShowBuffer<zimShowFont>* fonts = nullptr;
  zimShowTextData* const* texts = nullptr;  // by index, as the elements list them
  ULONG textCount = 0;
  const POINT* points = nullptr;  // the screen points of the texts' vertices
  ULONG pointCount = 0;
  // Which texts may be drawn, by index (null: every text).
  const std::vector<char>* listed = nullptr;
  // Below this font height in pixels a text is drawn as the outline of its
  // box.
  int minHeight = 5;
  // Whether texts marked highlighted are drawn highlighted, and in which
  // colour (null: the text's own).
  bool highlights = false;
  const zimShowColor* highlightColor = nullptr;
  // Whether texts whose laid-out box lies outside the window are skipped
  // (on renderers that cull texts by view). Only for texts whose boxes were
  // laid out where they are now drawn.
  bool cullByBounds = false;
};

// The pass, between BeginDraw and EndDraw of draw kind 5; nothing without
// screen points, when the view mode draws no screen texts or when the
// renderer refuses the kind.
void DrawScreenTexts(zimShowRender& r, const zimShowScreenTextPass& pass);

// The renderer's text state within a pass: the font, the alignment and the
// colour of each text reach the renderer only when they differ from the last
// ones given, in that order, each after a flush of the texts queued in the
// old state.
class zimShowScreenTextBatch {
 public:
  explicit zimShowScreenTextBatch(zimShowRender& r) : r_(r) {}
  zimShowScreenTextBatch(const zimShowScreenTextBatch&) = delete;
  zimShowScreenTextBatch& operator=(const zimShowScreenTextBatch&) = delete;

  // The font the following texts are drawn in (a negative height is in
  // pixels); it reaches the renderer with the next text drawn.
  void UseFont(const zimShowFont* font, float height, float width, float angle);
  // Draws a text at its screen point in its alignment and `color`.
  void Draw(const zimShowTextData& t, const POINT& at, const zimShowColor& color, int minHeight,
            const void* highlight);

 private:
  void Flush();

  struct FontState {
    const zimShowFont* font = nullptr;
    float height = 0.0f;
    float width = 0.0f;
    float angle = 0.0f;
    bool operator==(const FontState&) const = default;
  };
  zimShowRender& r_;
  FontState wantedFont_;
  FontState sentFont_;
  bool fontSent_ = false;
  LONG align_ = 0;
  bool alignSent_ = false;
  zimShowColor color_{0, 0, 0};
  bool colorSent_ = false;
  bool flushed_ = true;  // nothing drawn since the last flush
};

}  // namespace vorerar
