// Fonts, text colours and texts: the text container, container 2.
#include "content/text.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

namespace {

using Texts = zimShowTextBufferContainer;

}  // namespace

// The ULONG returned is the value to pass as font to zimShowCreateText, so the font comes first.
ULONG zimShowAppendFont(LOGFONTA* font, double height) noexcept {
  return OnContainer<Texts>(nocontroller::zimShowAppendFont,
                            [&](Texts& t) { return t.AppendFont(font, height); });
}

// The id is taken by reference, so the host must pass an object or a temporary that lives through
// the call. Position, anchor and matrix are passed on unchecked, which leaves the meaning of a
// null pointer to the container.
ULONG zimShowCreateText(const LONG& id, const char* const text, const double* position,
                        USHORT align, ULONG font, const double* anchor, double* matrix,
                        USHORT textType) noexcept {
  return OnContainer<Texts>(nocontroller::zimShowCreateText, [&](Texts& t) {
    return t.CreateText(id, text, position, align, font, anchor, matrix, textType);
  });
}

// The third argument is dropped, and a host may pass any value there. It must stay in the
// signature all the same, since removing it would shift the arguments after it.
ULONG zimShowCopyText(LONG id, ULONG source, ULONG /*unused*/, double angleStep,
                      double heightFactor, double* offset, double* matrix) noexcept {
  return OnContainer<Texts>(nocontroller::zimShowCopyText, [&](Texts& t) {
    return t.CopyText(id, source, angleStep, heightFactor, offset, matrix);
  });
}

// Takes the ULONG that zimShowCreateTextColor returned, not an array of colour values.
void zimShowAppendTextColor(ULONG textColor) noexcept {
  OnContainer<Texts>([&](Texts& t) { t.AppendTextColor(textColor); });
}

ULONG zimShowCreateTextColor(USHORT* color, USHORT viewFilter) noexcept {
  return OnContainer<Texts>(nocontroller::zimShowCreateTextColor,
                            [&](Texts& t) { return t.CreateTextColor(color, viewFilter); });
}

void zimShowModifyTextColor(ULONG textColor, USHORT* color, USHORT viewFilter) noexcept {
  OnContainer<Texts>([&](Texts& t) { t.ModifyTextColor(textColor, color, viewFilter); });
}

void zimShowAppendText(ULONG text) noexcept {
  OnContainer<Texts>([&](Texts& t) { t.AppendText(text); });
}

LONG zimShowGetTextLength(ULONG text) noexcept {
  return OnContainer<Texts>(nocontroller::zimShowGetTextLength,
                            [&](Texts& t) { return t.GetTextLength(text); });
}

// The matrix is read as float although zimShowCreateText takes it as double, so the two arrays
// cannot be exchanged without converting each element.
float* zimShowGetTextMatrix(ULONG text) noexcept {
  return OnContainer<Texts>(nocontroller::zimShowGetTextMatrix,
                            [&](Texts& t) { return t.GetTextMatrix(text); });
}

// The text comes first and the switch second; both are integers, so swapped arguments still
// compile.
void zimShowShowText(ULONG text, int show) noexcept {
  OnContainer<Texts>([&](Texts& t) { t.ShowText(text, show); });
}

// Texts are placed by their matrices at creation and never transformed
// afterwards.
void zimShowTransformTextBy(LONG, ULONG, double*) noexcept {}

}  // namespace vorerar::ops
