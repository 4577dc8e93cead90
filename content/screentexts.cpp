/*
 * Draws texts at their screen points while sending the renderer few state changes. DrawScreenTexts
 * walks the height elements of the fonts, picks the texts that may be drawn and hands each to a
 * zimShowScreenTextBatch. The batch remembers the font, alignment and colour it last sent, and
 * before a change it flushes the texts queued under the old state. Draw leaves its text queued, so
 * the last ones are still waiting when the pass reaches EndDraw.
 */
#include "content/screentexts.h"

namespace vorerar {

// Does nothing when no text was drawn since the last flush, so a Draw that changes font, alignment
// and colour together flushes once, not three times.
void zimShowScreenTextBatch::Flush() {
  if (flushed_) return;
  r_.FlushTexts();
  flushed_ = true;
}

void zimShowScreenTextBatch::UseFont(const zimShowFont* font, float height, float width,
                                     float angle) {
  wantedFont_ = FontState{font, height, width, angle};
}

void zimShowScreenTextBatch::Draw(const zimShowTextData& t, const POINT& at,
                                  const zimShowColor& color, int minHeight, const void* highlight) {
  // fontSent_ forces the first font out even when it equals the default sentFont_.
  if (!fontSent_ || !(wantedFont_ == sentFont_)) {
    Flush();
    r_.SetFont(wantedFont_.font, wantedFont_.height, wantedFont_.width, wantedFont_.angle);
    sentFont_ = wantedFont_;
    fontSent_ = true;
  }
  if (!alignSent_ || t.align != align_) {
    Flush();
    r_.SetTextAlign(static_cast<unsigned>(t.align));
    align_ = t.align;
    alignSent_ = true;
  }
  // The first colour always reaches the renderer, black included: every
  // colour goes through the renderer's contrast rule.
  if (!colorSent_ || color.r != color_.r || color.g != color_.g || color.b != color_.b) {
    Flush();
    r_.SetTextColor(&color);
    color_ = color;
    colorSent_ = true;
  }
  r_.DrawText(t.chars, t.length, &at, t.extent, minHeight, t.quad, highlight);
  flushed_ = false;
}

namespace {

bool HasPoints(const zimShowTextData& t, ULONG pointCount) {
  return t.positionIndex >= 0 && t.anchorIndex >= 0 &&
         static_cast<ULONG>(t.positionIndex) < pointCount &&
         static_cast<ULONG>(t.anchorIndex) < pointCount;
}

// A box laid out wholly outside the window is not drawn.
bool InView(const zimShowTextData& t, const zimShowRender& r) {
  // A boundsState of 0 marks a text as out of view and -1 asks for the box test; any other value
  // lets the text through.
  if (t.boundsState == 0) return false;
  if (t.boundsState != -1) return true;
  const RECT& b = t.bounds;
  return b.right >= 0 && b.bottom >= 0 && b.left <= r.width && b.top <= r.height;
}

}  // namespace

void DrawScreenTexts(zimShowRender& r, const zimShowScreenTextPass& pass) {
  // BeginDraw comes last in the chain, so no early return leaves a started draw without its
  // EndDraw.
  if (pass.fonts == nullptr || pass.texts == nullptr || pass.points == nullptr ||
      pass.pointCount == 0 || (r.viewMode != 0 && r.viewMode != 1) ||
      FAILED(r.BeginDraw(kDrawScreenTexts))) {
    return;
  }
  // Static, so the pointer handed on stays valid while texts wait in the queue.
  static const int kHighlight = 1;
  const bool cull = pass.cullByBounds && r.CullsTextsByView() != 0;
  zimShowScreenTextBatch batch(r);
  ForEachHeightElement(*pass.fonts, [&](ULONG font, AngleElement& angle, WidthElement& width,
                                        HeightElement& h) {
    const zimShowFont* record = &pass.fonts->data[font];
    for (unsigned k = 0; k < h.texts.count; ++k) {
      const ULONG index = h.texts.data[k];
      if (index >= pass.textCount || pass.texts[index] == nullptr) continue;
      if (pass.listed != nullptr && (index >= pass.listed->size() || (*pass.listed)[index] == 0)) {
        continue;
      }
      const zimShowTextData& t = *pass.texts[index];
      if (t.viewFilter == 2 || t.textType == 2 || !HasPoints(t, pass.pointCount)) continue;
      if (cull && !InView(t, r)) continue;
      const bool highlighted = pass.highlights && t.highlighted != 0;
      if (!highlighted && t.showState != kTextShown) continue;
      // A text in screen coordinates takes the element's height in pixels.
      batch.UseFont(record, t.screenCoord != 0 ? -h.height : h.height, width.width, angle.angle);
      batch.Draw(t, pass.points[t.positionIndex],
                 highlighted && pass.highlightColor != nullptr ? *pass.highlightColor : t.color,
                 pass.minHeight, highlighted ? &kHighlight : nullptr);
    }
  });
  r.EndDraw();
}

}  // namespace vorerar
