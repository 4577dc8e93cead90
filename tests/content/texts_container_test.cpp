// The text container's internals: the font tree, text colours and the
// state rules of dirs and texts, creation and copies, shared figures, the
// screen layout, drawing and picking on both paths, and the section.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/text.h"
#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "persist/serialize.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/winhost.h"
#include "store/mempool.h"
#include "tests/common/software_device.h"
#include "tests/common/texts_recorder.h"

namespace vorerar {
namespace {

using testing::TextRecorder;
// What CreateText, AppendFont and CopyText give back when they refuse. It can't be mistaken for an
// index, because the tests only ever reach small ones.
constexpr ULONG kNone = 0xFFFFFFFFu;
// Two characters of two bytes each. The cutting test relies on that width, and the glyph test
// expects them to decode to U+4E2D and U+6587.
const char kChinese[] = "\xD6\xD0\xCE\xC4";

// The tests give the block's height in tenths of the height passed beside it to AppendFont, so 200
// goes with 20.0. Escapement is in tenths of a degree, as in any LOGFONT. The block starts zeroed
// and at most LF_FACESIZE - 1 bytes are copied, so the face name stays terminated.
LOGFONTA Block(const char* face, LONG height = 200, LONG escapement = 0, LONG width = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// A software Direct3D device on a headless window, for building glyphs.
struct GlyphDevice {
  // The window has to exist before the device that is made on it. If no device can be made, both
  // pointers in the record are null, which the release in the destructor accepts.
  GlyphDevice() {
    window = zimHostCreateWindow(64, 48);
    record.window = window;
    vorerar::testing::CreateSoftwareDevice(window, 64, 48, &record.direct3D, &record.device,
                                           {.depth = false});
  }
  // The reverse of the constructor's order: the device goes while its window still exists.
  ~GlyphDevice() {
    vorerar::testing::ReleaseSoftwareDevice(record.direct3D, record.device);
    zimHostDestroyWindow(window);
  }
  HWND window = nullptr;
  zimShowDeviceRecord record;
};

// Each test gets a new container on the default pool selection. The helpers build on the
// container's current state: Text uses the font chosen last, and AppendText lists a text in the
// colour chosen last, so the order of the Font, Color and Text calls in a test decides where its
// texts end up.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectPool(nullptr);
    texts = std::make_unique<zimShowTextBufferContainer>();
  }
  // The container goes before the pools are released, so that it never outlives them. The text
  // scale is a global setting and must be put back to 1, or a test that changed it would alter the
  // layout in the tests after it.
  void TearDown() override {
    texts.reset();
    Settings().textScale = 1.0f;
    ReleaseAllPools();
  }
  // Returns the font's index and leaves the font chosen for the next Text. A height of 20.0
  // becomes 200 in the block, while AppendFont also gets the 20.0 itself.
  ULONG Font(const char* face = "Arial", double height = 20.0, LONG escapement = 0) {
    LOGFONTA lf = Block(face, static_cast<LONG>(height * 10), escapement);
    return texts->AppendFont(&lf, height);
  }
  // Only red varies, so a test can tell from one number which colour was used. On an empty list
  // the first call makes the highlight dir, which is why many tests start with a Color they don't
  // otherwise need.
  ULONG Color(USHORT r, USHORT viewFilter = 0) {
    USHORT c[3] = {r, 0, 0};
    return texts->CreateTextColor(c, viewFilter);
  }
  // The point serves as both position and anchor. With no font chosen, the current index of -1
  // turns into 0xFFFFFFFF here and CreateText refuses it. The default alignment 24 starts the text
  // at its position, and type 1 makes a text for the screen path only, without glyphs.
  ULONG Text(const char* s, double x = 0, double y = 0, LONG id = 1, USHORT align = 24,
             USHORT type = 0, const double* matrix = nullptr) {
    double p[3] = {x, y, 0};
    const auto font = static_cast<ULONG>(texts->fontTable.currentFont);
    return texts->CreateText(id, s, p, align, font, p, matrix, type);
  }
  // Gives the container a renderer with a real device behind it.
  void UseDevice(TextRecorder& r) {
    // The recorder is a local of the test and dies before TearDown destroys the container. A test
    // therefore ends with SetRender(nullptr), so that the container doesn't keep a pointer to a
    // renderer that is gone.
    r.device = &glyphs.record;
    texts->SetRender(&r);
  }
  // Dereferences without a check, so i must be the index of a text that exists.
  zimShowTextData& T(ULONG i) { return *texts->Text(i); }

  GlyphDevice glyphs;
  std::unique_ptr<zimShowTextBufferContainer> texts;
};

// ---- fonts ---------------------------------------------------------------------------------

TEST_F(TextTest, FontsDifferingInHeightShareARecordAndGrowItsTree) {
  LOGFONTA a = Block("Arial", 200), b = Block("Arial", 350);
  EXPECT_EQ(texts->AppendFont(&a, 20.0), 0u);
  // Still font 0: the height is no part of what tells fonts apart. A font holds angles, an angle
  // holds widths and a width holds heights, so this call only adds a second height at the end of
  // the tree.
  EXPECT_EQ(texts->AppendFont(&b, 35.0), 0u);
  zimShowFontTable& t = texts->fontTable;
  ASSERT_EQ(t.fonts.count, 1u);
  ASSERT_EQ(t.fonts.data[0].angles.count, 1u);
  ASSERT_EQ(t.fonts.data[0].angles.data[0].widths.count, 1u);
  const WidthElement& w = t.fonts.data[0].angles.data[0].widths.data[0];
  ASSERT_EQ(w.heights.count, 2u);
  EXPECT_EQ(w.heights.data[1].height, 35.0f);
  EXPECT_EQ(t.CurrentHeight()->height, 35.0f);
  // Escapement and width give elements of their own, the same face one font.
  LOGFONTA turned = Block("Arial", 200, 450), wide = Block("Arial", 200, 450, 30);
  EXPECT_EQ(texts->AppendFont(&turned, 20.0), 0u);
  // Both calls return 0, since the index is the font's and not the element's. The second block
  // shares the angle 450 with the first, which leaves two angles, 0 and 450. The angle is kept as
  // given, but the width is a tenth of the block's, 30 becoming 3.
  EXPECT_EQ(texts->AppendFont(&wide, 20.0), 0u);
  ASSERT_EQ(t.fonts.data[0].angles.count, 2u);
  EXPECT_EQ(t.CurrentAngle()->angle, 450.0f);
  EXPECT_EQ(t.CurrentWidth()->width, 3.0f);
  // Another font and back: its elements become current again.
  LOGFONTA other = Block("Courier New");
  EXPECT_EQ(texts->AppendFont(&other, 20.0), 1u);
  // Choosing a known combination again must find its elements rather than add equal ones, so the
  // count of heights checked at the end is still 2.
  EXPECT_EQ(texts->AppendFont(&a, 20.0), 0u);
  EXPECT_EQ(t.CurrentAngle()->angle, 0.0f);
  EXPECT_EQ(t.CurrentHeight()->height, 20.0f);
  EXPECT_EQ(t.fonts.data[0].angles.data[0].widths.data[0].heights.count, 2u);
}

TEST_F(TextTest, TheSameBlockAndHeightTwiceMakesNoSecondFontObject) {
  LOGFONTA a = Block("Arial", 200);
  texts->AppendFont(&a, 20.0);
  HDC dc = texts->fontTable.measureDC;
  ASSERT_NE(dc, nullptr);
  // The handle selected in the measuring context shows whether a new font object was made: the
  // same handle afterwards means that the old one was kept.
  HGDIOBJ first = GetCurrentObject(dc, OBJ_FONT);
  EXPECT_EQ(texts->AppendFont(&a, 20.0), 0u);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), first);
  // Another height makes one, at the height cut to whole units.
  LOGFONTA b = Block("Arial", 355);
  texts->AppendFont(&b, 35.5);
  HGDIOBJ second = GetCurrentObject(dc, OBJ_FONT);
  EXPECT_NE(second, first);
  LOGFONTA made{};
  ASSERT_EQ(GetObjectA(second, sizeof made, &made), static_cast<int>(sizeof made));
  // The block says 355 and the height argument 35.5, yet the object is made at 35. The height
  // comes from the argument with its fraction dropped, not from the block.
  EXPECT_EQ(made.lfHeight, 35);
  EXPECT_EQ(made.lfEscapement, 0);
  // GetObjectType returns 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectType(first), 0u) << "the replaced font object is deleted";
}

TEST_F(TextTest, FaceNamesDifferingInCaseAreTwoFonts) {
  EXPECT_EQ(Font("Arial"), 0u);
  EXPECT_EQ(Font("arial"), 1u);
  EXPECT_EQ(Font("Arial"), 0u);
  LOGFONTA bold = Block("Arial");
  // The weight separates fonts as the face name does, so the same face in bold takes the next free
  // index, 2.
  bold.lfWeight = 700;
  EXPECT_EQ(texts->AppendFont(&bold, 20.0), 2u);
  EXPECT_EQ(texts->AppendFont(nullptr, 20.0), kNone);
}

// ---- text colours and dirs -----------------------------------------------------------------

TEST_F(TextTest, TheFirstColourOfAnEmptyListIsTheHighlightDir) {
  EXPECT_EQ(texts->DirEmpty(), 1);
  EXPECT_EQ(Color(1), 0u);
  EXPECT_EQ(Color(2), 1u);
  EXPECT_EQ(texts->textColors[0].highlight, 1);
  EXPECT_EQ(texts->textColors[1].highlight, 0);
  EXPECT_EQ(texts->currentTextColor, 1);
  EXPECT_EQ(texts->DirEmpty(), 0);
  // Clearing the dirs empties the list, so the next colour is again the first of an empty list and
  // becomes the highlight dir.
  texts->ClearDirs();
  EXPECT_EQ(texts->currentTextColor, -1);
  EXPECT_EQ(Color(3), 0u);
  EXPECT_EQ(texts->textColors[0].highlight, 1);
  // Modify: the colour stays without one, the filter changes.
  texts->textColors[0].material.Power = 5.0f;
  texts->ModifyTextColor(0, nullptr, 2);
  EXPECT_EQ(texts->textColors[0].color.r, 3);
  EXPECT_EQ(texts->textColors[0].viewFilter, 2);
  EXPECT_EQ(texts->textColors[0].material.Power, 0.0f);
  USHORT c[3] = {7, 8, 9};
  texts->ModifyTextColor(1, c, 1);  // out of range: ignored
  // There is only colour 0 at this point, so index 4 is refused and the current colour stays as it
  // was.
  texts->AppendTextColor(4);
  EXPECT_EQ(texts->currentTextColor, 0);
  // A null colour is accepted and gives black.
  EXPECT_EQ(texts->CreateTextColor(nullptr, 0), 1u);
  EXPECT_EQ(texts->textColors[1].color.r, 0);
}

TEST_F(TextTest, ShowDirFoldsTheDirsVisibilityIntoItsMembersStates) {
  Font();
  Color(9);  // highlight dir
  const ULONG dir = Color(1);
  for (int i = 0; i < 3; ++i) texts->AppendText(Text("t"));
  // The three texts were the first ones created, so their indices are 0, 1 and 2.
  texts->ShowText(1, 0);   // hidden by the host
  texts->ShowText(2, -1);  // locked
  const LONG start[3] = {1, 0, -1};
  // Hiding the dir turns 1 into 3 and 0 into -3, which keeps what the host had asked for each
  // text, so that showing the dir again can restore it. A locked text stays at -1 throughout.
  const LONG hidden[3] = {3, -3, -1};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(T(i).showState, start[i]);
  texts->ShowDir(dir, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(T(i).showState, hidden[i]) << i;
  texts->ShowDir(dir, 0);  // hiding a hidden dir again changes nothing
  for (int i = 0; i < 3; ++i) EXPECT_EQ(T(i).showState, hidden[i]) << i;
  EXPECT_EQ(texts->textColors[dir].visible, 0);
  texts->ShowDir(dir, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(T(i).showState, start[i]) << i;
  // No-pick travels to the members and back; visibility stays.
  texts->ShowDir(dir, 2);
  EXPECT_EQ(texts->textColors[dir].noPick, 1);
  EXPECT_EQ(T(0).noPick, 1);
  texts->ShowDir(dir, -2);
  EXPECT_EQ(texts->textColors[dir].noPick, 0);
  EXPECT_EQ(T(0).noPick, 0);
  EXPECT_EQ(texts->textColors[dir].visible, 1);
  texts->ScreenCoordDir(dir, 1);
  // Text 2 is the locked one: the lock holds its show state but not this flag.
  EXPECT_EQ(T(2).screenCoord, 1);
  // A text appended to a hidden dir takes its state.
  texts->ShowDir(dir, 0);
  texts->AppendText(Text("late"));
  // The text was created with state 1. Appending it folds in the hidden dir, which gives 3, the
  // same as for a member that was there when the dir was hidden.
  EXPECT_EQ(T(3).showState, 3);
}

TEST_F(TextTest, DirIndicesBeyondTheColoursLeaveTheDataIntact) {
  Font();
  Color(9);
  Color(1);
  texts->AppendText(Text("t"));
  // A copy of the whole record, compared byte by byte at the end, so that a change to any field
  // shows up and not just one to the fields a dir call normally sets.
  const zimShowTextData before = T(0);
  // With two colours, 2 is the first index past the end. The -1 checks that a negative index is
  // refused before it is used as a large unsigned one.
  for (LONG dir : {2, 99, -1}) {
    texts->ShowDir(dir, 0);
    texts->ShowDir(dir, 2);
    texts->ScreenCoordDir(dir, 1);
    EXPECT_EQ(texts->ClearDir(dir), 0);
  }
  EXPECT_EQ(std::memcmp(&T(0), &before, sizeof before), 0);
  EXPECT_EQ(texts->textColors.size(), 2u);
  EXPECT_EQ(texts->textColors[1].members.size(), 1u);
  EXPECT_EQ(texts->textColors[1].visible, 1);
  EXPECT_EQ(texts->textColors[1].screenCoord, 0);
}

TEST_F(TextTest, ClearingTheHighlightDirShowsItsMembers) {
  Font();
  const ULONG highlight = Color(9);
  const ULONG shown = Color(1);
  texts->AppendText(Text("a"));
  const ULONG hidden = Color(2);
  texts->AppendText(Text("b"));
  texts->ShowDir(static_cast<LONG>(hidden), 0);
  // Makes the highlight dir current again, so both texts are now listed twice: in the dir of their
  // own colour and here. Text 1 already has state 3, because its own dir is hidden.
  texts->AppendTextColor(highlight);
  texts->AppendText(0);
  texts->AppendText(1);
  texts->ShowText(0, 2);
  EXPECT_EQ(T(0).highlighted, 1);
  EXPECT_EQ(T(0).showState, 0);
  // Text 1 never went through ShowText with 2, so being appended to the highlight dir is enough to
  // mark it. Its state stays 3, whereas the call for text 0 took that one from 1 to 0.
  EXPECT_EQ(T(1).highlighted, 1);
  EXPECT_EQ(T(1).showState, 3);
  texts->ClearDir(static_cast<LONG>(shown));  // not the highlight dir: states stay
  EXPECT_EQ(T(0).showState, 0);
  texts->ClearDir(static_cast<LONG>(highlight));
  EXPECT_EQ(T(0).highlighted, 0);
  EXPECT_EQ(T(1).highlighted, 0);
  // Text 0 goes from 0 back to 1 and is drawn in its own colour again. Text 1 loses its mark but
  // stays at 3, since the dir of its own colour is still hidden.
  EXPECT_EQ(T(0).showState, 1);
  EXPECT_EQ(T(1).showState, 3);
  EXPECT_TRUE(texts->textColors[highlight].members.empty());
  // ClearDirs hides every text: shown ones to 0, dir-hidden ones to -3.
  texts->ClearDirs();
  EXPECT_EQ(T(0).showState, 0);
  EXPECT_EQ(T(1).showState, -3);
  EXPECT_EQ(texts->DirEmpty(), 1);
  texts->AppendText(0);  // no colour is current: nothing happens
  EXPECT_EQ(T(0).showState, 0);
}

TEST_F(TextTest, ShowTextStates) {
  Font();
  struct Case {
    LONG before;
    int show;
    LONG after;
    LONG highlighted;
  };
  // 3 is a text the host shows in a hidden dir, -3 one that both hide, and -1 a locked one. Show 3
  // folds a hidden dir in (1 to 3, 0 to -3) and -3 takes it out again (3 to 1, -3 to 0). Show 2
  // highlights and hides the normal drawing. A lock ignores show 1, while 102 and 101 break it and
  // leave the text shown or hidden.
  const Case cases[] = {
      {1, 0, 0, 0},   {3, 0, -3, 0},  {-1, 102, 1, 0}, {-1, 101, 0, 0}, {-1, 1, -1, 0},
      {1, 2, 0, 1},   {3, 2, -3, 1},  {-1, 2, -1, 1},  {1, 3, 3, 0},    {0, 3, -3, 0},
      {-3, 3, -3, 0}, {3, -3, 1, 0},  {-3, -3, 0, 0},  {1, -3, 1, 0},   {-3, 5, 3, 0},
      {0, 5, 5, 0},   {0, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.before << ", show " << c.show);
    const ULONG t = Text("t");
    T(t).showState = c.before;
    // The mark is set beforehand, so a 0 in the last column means that the call cleared it and not
    // that it was never set.
    T(t).highlighted = 1;
    texts->ShowText(t, c.show);
    EXPECT_EQ(T(t).showState, c.after);
    EXPECT_EQ(T(t).highlighted, c.highlighted);
  }
  texts->ShowText(1000, 1);  // beyond the texts: ignored
}

// ---- creation ------------------------------------------------------------------------------

TEST_F(TextTest, ATextNeedsAFontChosenFirst) {
  Color(1);
  // The refusal must come before anything is stored: neither a position nor a text may be left
  // behind.
  EXPECT_EQ(Text("no font"), kNone);
  EXPECT_EQ(texts->vertices.count, 0u);
  EXPECT_EQ(texts->TextCount(), 0u);
  Font();
  EXPECT_EQ(Text("font"), 0u);
  // After clearing the data no font is chosen again.
  texts->ClearBufofData();
  EXPECT_EQ(Text("cleared"), kNone);
  EXPECT_EQ(texts->IsEmpty(), 1);
  // A null position makes no text; a null anchor is the position.
  Font();
  EXPECT_EQ(texts->CreateText(1, "x", nullptr, 0, 0, nullptr, nullptr, 0), kNone);
  double p[3] = {1, 2, 3};
  ASSERT_EQ(texts->CreateText(1, nullptr, p, 0, 0, nullptr, nullptr, 0), 0u);
  // A null string is taken as an empty one and still makes a text.
  EXPECT_EQ(T(0).length, 0);
  // Vertex 0 is the position and vertex 1 the anchor, which was null and so repeats the position.
  // The stored order swaps the last two axes, so the host's y of 2 is found in z.
  EXPECT_EQ(texts->vertices.data[1].z, 2.0f);
}

TEST_F(TextTest, CreationFillsTheRecordAndListsItInTheCurrentElement) {
  Font("Arial", 20.0);
  Font("Courier New", 12.0, 900);
  const ULONG t = Text("Label", 5, 6, 0x1234, 0xFF, 0);
  ASSERT_EQ(t, 0u);
  const zimShowTextData& d = T(t);
  EXPECT_STREQ(d.chars, "Label");
  EXPECT_EQ(d.length, 5);
  EXPECT_EQ(d.align, 62) << "middle, centre; the other bits go";
  EXPECT_EQ(d.showState, 1);
  EXPECT_EQ(d.id, 0x1234);
  // The pick colour is the id plus 1, spread over the components with the lowest byte in blue:
  // 0x1234 + 1 = 0x1235 gives green 0x12 and blue 0x35. Id 0 thus gets blue 1 rather than black.
  EXPECT_EQ(d.pickColor.r, 0);
  EXPECT_EQ(d.pickColor.g, 0x12);
  EXPECT_EQ(d.pickColor.b, 0x35);
  EXPECT_EQ(d.positionIndex, 0);
  EXPECT_EQ(d.anchorIndex, 1);
  EXPECT_EQ(d.font, 1);
  EXPECT_EQ(d.height, 12.0f) << "laid out in the elements chosen last";
  EXPECT_EQ(d.angle, 900.0f);
  EXPECT_GT(d.extent, 0);
  EXPECT_EQ(texts->GetTextLength(t), d.extent);
  EXPECT_EQ(texts->GetTextLength(7), 0);
  const HeightElement* leaf = texts->fontTable.CurrentHeight();
  // The text is listed in the height element that was current when it was created. The Arial
  // element chosen earlier is no longer current and gets nothing.
  ASSERT_EQ(leaf->texts.count, 1u);
  EXPECT_EQ(leaf->texts.data[0], t);
  // A font argument naming no font is refused, and nothing is stored.
  double p[3] = {0, 0, 0};
  EXPECT_EQ(texts->CreateText(1, "x", p, 0, 40, p, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(texts->TextCount(), 1u);
  // Alignment values as stored.
  struct AlignCase {
    USHORT host;
    LONG stored;
  };
  // The alignment holds two fields. The vertical one may be 8, 24 or 56 and the horizontal one 2
  // or 6; another value in a field becomes 0. So 56 | 4 keeps its 56 and loses the 4, and 40 | 4
  // loses both. In the same way 0xFF above gave 56 | 6 = 62.
  for (AlignCase c : {AlignCase{8 | 2, 10}, AlignCase{24 | 6, 30}, AlignCase{56 | 4, 56},
                      AlignCase{16 | 1, 0}, AlignCase{40 | 4, 0}}) {
    EXPECT_EQ(TextAlignFromHost(c.host), c.stored) << c.host;
  }
}

TEST_F(TextTest, TextsAreCutToWholeCharactersWithin511Bytes) {
  Font();
  std::string s(510, 'a');
  s += kChinese;  // the first two-byte character would end at byte 512
  ASSERT_EQ(Text(s.c_str()), 0u);
  EXPECT_EQ(T(0).length, 510);
  EXPECT_EQ(T(0).chars[510], 0);
  // With one letter less, the first character takes bytes 509 and 510 and just fits, for a length
  // of 511. The second no longer fits and is dropped whole.
  std::string t(509, 'a');
  t += kChinese;
  ASSERT_EQ(Text(t.c_str()), 1u);
  EXPECT_EQ(T(1).length, 511);
  EXPECT_EQ(std::memcmp(T(1).chars + 509, kChinese, 2), 0);
  EXPECT_EQ(T(1).chars[511], 0);
  std::string long1000(1000, 'b');
  ASSERT_EQ(Text(long1000.c_str()), 2u);
  EXPECT_EQ(T(2).length, 511);
  // A lead byte with nothing after it stays a byte of its own.
  ASSERT_EQ(Text("ab\xD6"), 3u);
  EXPECT_EQ(T(3).length, 3);
  // Four-byte GB18030 characters ("ä" is 81 30 8A 31) are kept whole: cut
  // before one that would end beyond byte 511, kept when it ends on it.
  const char kUmlaut[] = "\x81\x30\x8A\x31";
  // The three lengths lie around the limit: 507 + 4 = 511 still fits, while 508 + 4 = 512 and 509
  // + 4 = 513 don't, so those texts end before the character, at 508 and 509.
  for (int before : {508, 507, 509}) {
    std::string u(static_cast<std::size_t>(before), 'c');
    u += kUmlaut;
    const ULONG i = Text(u.c_str());
    ASSERT_NE(i, kNone);
    const int expected = before + 4 <= 511 ? before + 4 : before;
    EXPECT_EQ(T(i).length, expected) << before;
    EXPECT_EQ(T(i).chars[expected], 0);
  }
}

TEST_F(TextTest, ScreenOnlyTextsHaveNoFigureAndNoMatrix) {
  Font();
  // The identity with a move in its last row. A screen-only text is given it too, and must still
  // report no matrix.
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  const ULONG t = Text("screen", 0, 0, 1, 24, 1, m);
  EXPECT_EQ(T(t).figure, -1);
  EXPECT_EQ(texts->GetTextMatrix(t), nullptr);
  EXPECT_TRUE(texts->figureRecords.empty());
  EXPECT_GT(T(t).extent, 0);
  // The matrix places the glyphs, its translation included.
  double p[3] = {10, 20, 30};
  const ULONG u = texts->CreateText(1, "glyphs", p, 24, 0, p, m, 0);
  ASSERT_NE(texts->GetTextMatrix(u), nullptr);
  EXPECT_EQ(texts->GetTextMatrix(u)[12], 10.0f);
  EXPECT_EQ(texts->GetTextMatrix(u)[13], 30.0f) << "stored order: host z second";
  EXPECT_EQ(texts->GetTextMatrix(u)[14], 20.0f);
  m[12] = -5;
  const ULONG v = texts->CreateText(1, "glyphs", p, 24, 0, p, m, 0);
  EXPECT_EQ(texts->GetTextMatrix(v)[12], -5.0f);
  // One that is not finite places nothing: the glyphs stand at the position.
  m[13] = std::nan("");
  const ULONG w = texts->CreateText(1, "glyphs", p, 24, 0, p, m, 0);
  EXPECT_EQ(texts->GetTextMatrix(w)[12], 10.0f);
  EXPECT_EQ(texts->GetTextMatrix(w)[14], 20.0f);
  EXPECT_EQ(texts->GetTextMatrix(99), nullptr);
}

TEST_F(TextTest, EqualStringsInOneFontShareAFigure) {
  TextRecorder r(true);
  UseDevice(r);
  Font("Arial");
  Text("same");
  Text("same");
  Text("other");
  Font("Courier New");
  Text("same");
  // Four texts make three figures: "same" and "other" in Arial, and "same" in Courier New. A
  // figure belongs to one font, since the same string has other glyphs in another face.
  ASSERT_EQ(texts->figureRecords.size(), 3u);
  EXPECT_EQ(T(0).figure, T(1).figure);
  EXPECT_NE(T(0).figure, T(2).figure);
  EXPECT_NE(T(0).figure, T(3).figure);
  EXPECT_EQ(texts->fontTable.fonts.data[0].figures.count, 2u);
  EXPECT_EQ(texts->fontTable.fonts.data[1].figures.count, 1u);
  const zimShowTextFigure& f = texts->figureRecords[static_cast<std::size_t>(T(0).figure)];
  // Four letters and the terminator.
  EXPECT_EQ(f.charCount, 5);
  EXPECT_GT(f.meshVertexCount, 0);
  EXPECT_EQ(f.indexCount % 3, 0);
  EXPECT_GT(f.indexCount, 0);
  EXPECT_EQ(texts->meshesPending, 0);
  texts->SetRender(nullptr);
}

TEST_F(TextTest, FigureSearchesCanLookBackOverTheMostRecentOnly) {
  // As overlays search: the equal figure is found only among the last
  // `lookback` entries of the font's list.
  std::vector<zimShowTextFigure> figures(12);
  zimShowBuffer<ULONG> list;
  list.Reserve(12);
  for (ULONG i = 0; i < 12; ++i) {
    const char16_t s[2] = {static_cast<char16_t>(u'a' + i), 0};
    figures[i].wideChars.assign(s, 2);
    figures[i].charCount = 2;
    list.Append(&i, 1);
  }
  const WCHAR a[2] = {u'a', 0}, l[2] = {u'l', 0}, z[2] = {u'z', 0};
  // A lookback of 0 searches the whole list. With 10 of 12 entries, indices 2 to 11 are searched,
  // so "a" at index 0 is missed and "l" at index 11 is found. The result is the figure's index, or
  // -1.
  EXPECT_EQ(FindFigure(list, figures, a, 2, 0), 0);
  EXPECT_EQ(FindFigure(list, figures, a, 2, 10), -1);
  EXPECT_EQ(FindFigure(list, figures, l, 2, 10), 11);
  EXPECT_EQ(FindFigure(list, figures, z, 2, 0), -1);
  EXPECT_EQ(FindFigure(list, figures, a, 1, 0), -1) << "the terminator counts";
}

TEST_F(TextTest, WithoutARendererFiguresWaitForTheirGlyphs) {
  Font();
  Text("later");
  // The figure is recorded at once, so that equal strings can share it, but it has no indices yet.
  // The pending mark tells SetupRenderData to build the glyphs once a renderer with a device is
  // there.
  EXPECT_EQ(texts->meshesPending, 1);
  ASSERT_EQ(texts->figureRecords.size(), 1u);
  EXPECT_EQ(texts->figureRecords[0].indexCount, 0);
  TextRecorder r(true);
  UseDevice(r);
  ASSERT_EQ(texts->SetupRenderData(), 1);
  EXPECT_EQ(texts->meshesPending, 0);
  EXPECT_GT(texts->figureRecords[0].indexCount, 0);
  // The recorder keeps what the last upload gave it, so equal sizes mean that the complete glyph
  // buffers were handed over after the building.
  EXPECT_EQ(r.glyphVertices.size(), texts->meshVertices.count);
  EXPECT_EQ(r.glyphIndices.size(), texts->meshIndices.count);
  texts->SetRender(nullptr);
}

TEST_F(TextTest, AFullGlyphStoreRefusesNewFiguresButSharesOldOnes) {
  TextRecorder r(true);
  UseDevice(r);
  Font();
  Text("kept");
  // Room is reserved before the count is raised, so the count stays within the allocation while
  // the store looks one past its limit. The raised count is the only change: no vertices are
  // written.
  texts->meshVertices.Reserve(kMaxGlyphVertices + 2);
  texts->meshVertices.count = kMaxGlyphVertices + 1;
  const ULONG vertices = texts->vertices.count;
  EXPECT_EQ(Text("new"), kNone);
  EXPECT_EQ(texts->vertices.count, vertices);
  EXPECT_EQ(texts->TextCount(), 1u);
  // Its figure exists already, so no glyph vertices are needed and the full store doesn't matter.
  // Index 1 also shows that the refused text before it used up no index.
  EXPECT_EQ(Text("kept"), 1u);
  EXPECT_EQ(Text("new", 0, 0, 1, 24, 1), 2u) << "screen texts need no figure";
  texts->SetRender(nullptr);
}

TEST_F(TextTest, ChineseGlyphsAreTheFrontFacesOfTheirTextMesh) {
  TextRecorder r(true);
  UseDevice(r);
  Font("Arial");
  ASSERT_EQ(Text(kChinese), 0u);
  const zimShowTextFigure& f = texts->figureRecords[0];
  ASSERT_EQ(f.charCount, 3);
  EXPECT_EQ(f.wideChars[0], u'\u4E2D');
  EXPECT_EQ(f.wideChars[1], u'\u6587');
  // The same mesh made directly in the face at natural width: its front
  // vertices, in order, an em high where the figure is a cell high.
  HDC dc = texts->fontTable.measureDC;
  HFONT glyphFont = CreateFontA(1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  // The measuring context belongs to the container. Its own font has to go back in before
  // glyphFont is deleted, both for the container's later measuring and because a font can't be
  // deleted properly while it is selected.
  HGDIOBJ kept = SelectObject(dc, glyphFont);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  // The em is the cell height without the internal leading. D3DX makes glyphs one em high and the
  // figure's glyphs are one cell high, so the ratio converts the first into the second.
  const float emPerCell = static_cast<float>(tm.tmHeight - tm.tmInternalLeading) / tm.tmHeight;
  // Guards the comparison below: with a ratio near 1, the test would pass even if the figure had
  // not been scaled at all.
  EXPECT_LT(emPerCell, 0.95f);
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateTextW(glyphs.record.device, dc, u"\u4E2D\u6587", 0.1f, 10.0f, &mesh, nullptr,
                            nullptr),
            D3D_OK);
  void* data = nullptr;
  mesh->LockVertexBuffer(0, &data);
  std::vector<zimShowVertex3d> front;
  const auto* v = static_cast<const float*>(data);
  // A vertex is six floats here, a position and then a normal. Keeping those at z 0 whose normal
  // points along z picks the front faces and leaves out the back and the sides of the extruded
  // text.
  for (DWORD i = 0; i < mesh->GetNumVertices(); ++i, v += 6) {
    if (v[2] == 0.0f && v[5] == 1.0f) front.push_back(zimShowVertex3d{v[0], v[1], v[2]});
  }
  mesh->UnlockVertexBuffer();
  mesh->Release();
  SelectObject(dc, kept);
  DeleteObject(glyphFont);
  ASSERT_EQ(f.meshVertexCount, front.size());
  for (std::size_t i = 0; i < front.size(); ++i) {
    EXPECT_FLOAT_EQ(texts->meshVertices.data[f.baseVertex + i].x, front[i].x * emPerCell);
    EXPECT_FLOAT_EQ(texts->meshVertices.data[f.baseVertex + i].y, front[i].y * emPerCell);
  }
  // Two glyphs side by side, about an em high each.
  float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (const zimShowVertex3d& p : front) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  EXPECT_GT(maxX - minX, 1.5f);
  EXPECT_GT(maxY, 0.6f);
  for (unsigned k = 0; k < f.indexCount; ++k) {
    // The indices count from the figure's own first vertex and not from the start of the shared
    // buffer, so they must stay below the figure's vertex count.
    EXPECT_LT(texts->meshIndices.data[f.startIndex + k], f.meshVertexCount);
  }
  texts->SetRender(nullptr);
}

TEST_F(TextTest, AlignmentMatrixOffsetsAndPlacement) {
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    LONG align;
    float x, z;
  };
  // Extent 101, height 10.
  for (Case c :
       {Case{6, -50, -8.6f}, Case{2 | 8, -101, 1.4f}, Case{0 | 24, 0, 0}, Case{56, 0, -3.5f}}) {
    SCOPED_TRACE(c.align);
    D3DMATRIX m = TextMatrix(c.align, 10.0f, 101, identity);
    // Glyphs are in text heights and lie in the stored first and third axes, so those two are
    // scaled by the height of 10. The second axis is the depth and keeps its size.
    EXPECT_EQ(m._11, 10.0f);
    EXPECT_EQ(m._22, 1.0f);
    EXPECT_EQ(m._33, 10.0f);
    EXPECT_FLOAT_EQ(m._41, c.x);
    EXPECT_FLOAT_EQ(m._43, c.z);
  }
  // The host matrix in stored axis order: a move along host y is one along
  // the stored third axis.
  const double move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  D3DMATRIX m = TextMatrix(24, 10.0f, 0, move);
  EXPECT_EQ(m._41, 1.0f);
  EXPECT_EQ(m._42, 3.0f);
  EXPECT_EQ(m._43, 2.0f);
}

TEST_F(TextTest, TextScaleScalesTheGlyphsAboutTheAnchor) {
  Font("Arial", 10.0);
  // Position and anchor differ by 10 in x, so scaling about the wrong one of the two would show in
  // the results.
  double p[3] = {100, 50, 0}, q[3] = {110, 50, 0};
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 50, 0, 1};
  const ULONG t = texts->CreateText(1, "abc", p, 24 | 2, 0, q, m, 0);
  const D3DMATRIX local = T(t).localMatrix;
  // Where a glyph point (x along the baseline, y up, in text heights) goes
  // when the renderer scales glyphs by s: stored x and stored z (host y).
  auto place = [&](float gx, float gy, float s) {
    const D3DMATRIX& w = T(t).worldMatrix;
    return std::pair<float, float>{gx * s * w._11 + gy * s * w._31 + w._41,
                                   gx * s * w._13 + gy * s * w._33 + w._43};
  };
  const float points[3][2] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {2.0f, 0.3f}};
  std::pair<float, float> at1[3];
  for (int i = 0; i < 3; ++i) at1[i] = place(points[i][0], points[i][1], 1.0f);
  // Right-aligned: the glyphs end at the position.
  EXPECT_NEAR(place(T(t).extent / 10.0f, 0.0f, 1.0f).first, 100.0f, 1e-3f);
  Settings().textScale = 2.0f;
  texts->ApplyTextScaleToAll();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto at2 = place(points[i][0], points[i][1], 2.0f);
    // A point at 100 with scale 1 lies 10 left of the anchor at 110, and at scale 2 it must lie 20
    // left, at 90. The renderer enlarges the glyphs itself, so the world matrix only has to shift
    // them to make up for the difference.
    EXPECT_NEAR(at2.first, 110.0f + 2.0f * (at1[i].first - 110.0f), 1e-3f);
    EXPECT_NEAR(at2.second, 50.0f + 2.0f * (at1[i].second - 50.0f), 1e-3f);
  }
  // Back to 1: the compensation goes; texts created now get it at once.
  Settings().textScale = 1.0f;
  texts->ApplyTextScaleToAll();
  // Compared bit for bit: at scale 1 the world matrix has to be the local one itself, not a
  // recomputed value with rounding in it.
  EXPECT_EQ(std::memcmp(&T(t).worldMatrix, &local, sizeof local), 0);
  Settings().textScale = 2.0f;
  const ULONG u = texts->CreateText(1, "abc", p, 24 | 2, 0, q, m, 0);
  EXPECT_NE(std::memcmp(&T(u).worldMatrix, &T(u).localMatrix, sizeof local), 0);
  // The local move is 100 - extent because of the right alignment. Scaled by 2 about 110 it
  // becomes 2 * local - 110, which is local + (100 - extent) - 110, or local - 10 - extent.
  EXPECT_NEAR(T(u).worldMatrix._41, local._41 - 10.0f + T(u).extent * -1.0f, 1e-3f);
}

TEST_F(TextTest, CopiesShareTheSourcesFigureAndTakeTheirOwnElement) {
  Font("Arial", 20.0);
  const ULONG src = Text("copy me", 1, 2, 5);
  const LONG extent = T(src).extent;
  // Without an offset only the id and the pick colour change.
  const zimShowTextData before = T(src);
  // With neither an offset nor a matrix, the source itself is changed and its own index comes
  // back, so no text is added.
  EXPECT_EQ(texts->CopyText(70, src, 0.0, 1.0, nullptr, nullptr), src);
  EXPECT_EQ(T(src).id, 70);
  EXPECT_EQ(T(src).pickColor.b, 71);
  EXPECT_EQ(std::memcmp(T(src).chars, before.chars, sizeof before.chars), 0);
  EXPECT_EQ(texts->TextCount(), 1u);
  // With one: a new text of twice the height, turned by 90 degrees.
  double offset[3] = {10, 20, 30};
  const ULONG c = texts->CopyText(71, src, 900.0, 2.0, offset, nullptr);
  ASSERT_EQ(c, 1u);
  const zimShowTextData& d = T(c);
  EXPECT_STREQ(d.chars, "copy me");
  EXPECT_EQ(d.figure, T(src).figure);
  EXPECT_EQ(d.height, 40.0f);
  EXPECT_EQ(d.angle, 900.0f);
  EXPECT_EQ(d.textType, 0);
  EXPECT_EQ(d.id, 71);
  EXPECT_GT(d.extent, extent + extent / 2) << "measured at the copy's height";
  // The position (1, 2, 0) plus the offset (10, 20, 30) is (11, 22, 30), stored with the last two
  // axes swapped as 11, 30, 22.
  EXPECT_EQ(texts->vertices.data[d.positionIndex].x, 11.0f);
  EXPECT_EQ(texts->vertices.data[d.positionIndex].y, 30.0f);
  EXPECT_EQ(texts->vertices.data[d.positionIndex].z, 22.0f);
  EXPECT_EQ(texts->fontTable.CurrentHeight()->height, 20.0f) << "the chosen font stays";
  // Found by font 0, angle 900, width 0 and height 40. The copy must be listed under its own angle
  // and height, not in the element that is current.
  HeightElement* leaf = texts->fontTable.Element(0, 900.0f, 0.0f, 40.0f);
  ASSERT_EQ(leaf->texts.count, 1u);
  EXPECT_EQ(leaf->texts.data[0], c);
  // The next text is measured in the chosen font, not the copy's.
  EXPECT_EQ(texts->GetTextLength(Text("copy me")), extent);
  EXPECT_EQ(texts->CopyText(1, 50, 0, 1, offset, nullptr), kNone);
}

// ---- screen layout -------------------------------------------------------------------------

TEST_F(TextTest, ScreenBoxesFollowTheAlignment) {
  struct Case {
    LONG align;
    POINT p0, p2;
  };
  // Extent 100 at a height of 20 pixels, upright, the position at (50, 100).
  const Case cases[] = {
      {24, {50, 100}, {150, 80}}, {8 | 2, {-50, 100}, {50, 80}}, {8 | 6, {0, 100}, {100, 80}},
      {0, {50, 120}, {150, 100}}, {56, {50, 110}, {150, 90}},
  };
  float up[2], baseline[2];
  ASSERT_TRUE(LayoutVectors(0.0f, 20.0f, up, baseline));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    zimShowTextData t;
    t.align = c.align;
    t.extent = 100;
    POINT P{50, 100};
    LayoutScreenText(t, P, POINT{50, 100}, up, baseline, 1.0f, 1.0f, true);
    EXPECT_EQ(t.quad[0].x, c.p0.x);
    EXPECT_EQ(t.quad[0].y, c.p0.y);
    EXPECT_EQ(t.quad[2].x, c.p2.x);
    EXPECT_EQ(t.quad[2].y, c.p2.y);
    EXPECT_EQ(t.quad[1].x, c.p2.x);
    EXPECT_EQ(t.quad[3].y, c.p2.y);
    // The last argument decides this: true leaves -1 in boundsState, false leaves 1, as in the
    // call further down.
    EXPECT_EQ(t.boundsState, -1);
    EXPECT_EQ(t.bounds.left, c.p0.x);
    EXPECT_EQ(t.bounds.bottom, c.p0.y);
  }
  // Scaled about the anchor; a text without extent is a point.
  zimShowTextData t;
  t.extent = 0;
  POINT P{50, 100};
  LayoutScreenText(t, P, POINT{60, 100}, up, baseline, 1.0f, 2.0f, false);
  // The point is moved in place: 60 + 2 * (50 - 60) = 40. Without an extent the corners fall
  // together on it.
  EXPECT_EQ(P.x, 40);
  EXPECT_EQ(t.quad[2].x, 40);
  EXPECT_EQ(t.bounds.right, 40);
  EXPECT_EQ(t.boundsState, 1);
  // Turned by 90 degrees the baseline runs up the screen.
  ASSERT_TRUE(LayoutVectors(900.0f, 20.0f, up, baseline));
  // The baseline is a unit vector and the up vector is as long as the height, 20 pixels. Up is
  // negative y on the screen, so the turned text reads upwards and its up vector points left.
  EXPECT_NEAR(baseline[1], -1.0f, 1e-6f);
  EXPECT_NEAR(up[0], -20.0f, 1e-4f);
  // A height of 0 gives no usable vectors, so callers must check the result before they lay out a
  // text.
  EXPECT_FALSE(LayoutVectors(0.0f, 0.0f, up, baseline));
}

// ---- drawing and picking -------------------------------------------------------------------

class TextDrawing : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    Font("Arial", 20.0);
    // Made first, so that it becomes the highlight dir. Red comes second and stays current, so
    // Appended lists its texts there unless a test chooses another colour.
    highlight = Color(9);
    red = Color(255);
  }
  // Creating a text only stores it. It is drawn because AppendText then lists it in the current
  // colour.
  ULONG Appended(const char* s, double x, double y, LONG id) {
    const ULONG t = Text(s, x, y, id);
    texts->AppendText(t);
    return t;
  }
  void Draw(TextRecorder& r, short viewMode) {
    r.viewMode = viewMode;
    r.Clear();
    texts->Render();
  }
  void Pick(TextRecorder& r, short viewMode) {
    r.viewMode = viewMode;
    r.Clear();
    // The recorder says which pass is running. It must go back to the scene pass, or a later Draw
    // would still look like picking.
    r.pass = kPassPick;
    texts->RenderPick();
    r.pass = kPassScene;
  }
  ULONG highlight = 0, red = 0;
};

TEST_F(TextDrawing, ScreenTextsAtTheirProjectedPositionsInTheirColours) {
  TextRecorder r(false);
  r.culls = 1;
  texts->SetRender(&r);
  Appended("one", 100, 200, 5);
  Appended("two", 300, 400, 6);
  Text("never appended", 10, 10, 7);
  ASSERT_EQ(texts->SetupRenderData(), 1);
  // The count takes in the text that was never appended, although only the two listed ones are
  // drawn.
  EXPECT_EQ(texts->statisticCount, 3);
  Draw(r, 0);
  ASSERT_EQ(r.texts.size(), 2u);
  EXPECT_EQ(r.texts[0].text, "one");
  EXPECT_EQ(r.texts[0].position.x, 100);
  EXPECT_EQ(r.texts[0].position.y, 200);
  EXPECT_EQ(r.texts[0].color.r, 255);
  EXPECT_EQ(r.texts[0].minHeight, 5);
  EXPECT_FALSE(r.texts[0].highlighted);
  EXPECT_EQ(r.texts[0].fontHeight, 20.0f);
  EXPECT_EQ(r.texts[0].align, 24u);
  EXPECT_EQ(r.texts[1].position.x, 300);
  // Clear empties the recorded lists but not the counters, so this holds only because a single
  // pass has run so far.
  EXPECT_EQ(r.textColorsSet, 1) << "one colour for both";
  EXPECT_TRUE(r.meshes.empty());
  Pick(r, 1);
  ASSERT_EQ(r.texts.size(), 2u);
  // The pick colours are the ids plus 1, 5 giving 6 and 6 giving 7. Picking also asks for a
  // minimum height of 9, where drawing asked for 5.
  EXPECT_EQ(r.texts[0].color.b, 6);
  EXPECT_EQ(r.texts[1].color.b, 7);
  EXPECT_EQ(r.texts[1].minHeight, 9);
  // View mode 2: nothing is drawn or picked on a screen renderer.
  Draw(r, 2);
  EXPECT_TRUE(r.texts.empty());
  Pick(r, 2);
  EXPECT_TRUE(r.texts.empty());
  // A text whose box lies outside the view is culled.
  T(1).bounds = RECT{900, 700, 950, 720};
  Draw(r, 0);
  EXPECT_EQ(r.texts.size(), 1u);
  // A state of 0 leaves the text out and 1 has it drawn. The -1 left by a full layout is decided
  // by the box, as in the case just before.
  T(1).boundsState = 0;
  T(0).boundsState = 1;
  Draw(r, 0);
  ASSERT_EQ(r.texts.size(), 1u);
  EXPECT_EQ(r.texts[0].text, "one");
  texts->SetRender(nullptr);
}

TEST_F(TextDrawing, GlyphMeshesDirByDirWithTheViewFilters) {
  TextRecorder r(true);
  UseDevice(r);
  const ULONG a = Appended("all", 0, 0, 1);
  const ULONG filtered = Color(0, 2);
  const ULONG b = Appended("views", 0, 0, 2);
  // Red becomes current again, but the text made next is never appended and so must not appear in
  // any of the counts below.
  texts->AppendTextColor(red);
  Text("ignored", 0, 0, 3);
  ASSERT_EQ(texts->SetupRenderData(), 1);
  Draw(r, 0);
  EXPECT_TRUE(r.texts.empty());
  // In view mode 0 the colour with filter 2 is left out, and only the text in red, which has
  // filter 0, remains. Modes 2 to 7 draw both.
  ASSERT_EQ(r.meshes.size(), 1u);
  const zimShowTextFigure& fa = texts->figureRecords[static_cast<std::size_t>(T(a).figure)];
  EXPECT_EQ(r.meshes[0].baseVertex, fa.baseVertex);
  EXPECT_EQ(r.meshes[0].indexCount, fa.indexCount);
  EXPECT_EQ(r.meshes[0].color.r, 255);
  for (short mode = 2; mode <= 7; ++mode) {
    Draw(r, mode);
    ASSERT_EQ(r.meshes.size(), 2u) << mode;
    EXPECT_EQ(r.meshes[1].color.r, 0);
  }
  Pick(r, 3);
  ASSERT_EQ(r.meshes.size(), 2u);
  EXPECT_EQ(r.meshes[0].color.b, 2);
  EXPECT_EQ(r.meshes[1].color.b, 3);
  // Hidden, no-pick and screen-coordinate dirs.
  texts->ShowDir(static_cast<LONG>(filtered), 2);
  Pick(r, 3);
  EXPECT_EQ(r.meshes.size(), 1u);
  texts->ShowDir(static_cast<LONG>(red), 0);
  Draw(r, 3);
  EXPECT_EQ(r.meshes.size(), 1u);
  texts->ShowText(b, 0);
  Draw(r, 3);
  EXPECT_TRUE(r.meshes.empty());
  texts->SetRender(nullptr);
}

TEST_F(TextDrawing, AHighlightedTextIsDrawnBothWays) {
  texts->AppendTextColor(highlight);
  const ULONG t = Appended("lit", 50, 60, 4);
  texts->ShowText(t, 2);
  // The normal drawing is off, and the text is drawn below only because it is marked as
  // highlighted.
  ASSERT_EQ(T(t).showState, 0);
  TextRecorder screen(false);
  texts->SetRender(&screen);
  texts->SetupRenderData();
  Draw(screen, 0);
  ASSERT_EQ(screen.texts.size(), 1u);
  EXPECT_TRUE(screen.texts[0].highlighted);
  // The screen path uses a highlight colour with full red and green, not the 9 of the highlight
  // dir, which the Direct3D path uses further down.
  EXPECT_EQ(screen.texts[0].color.r, 255);
  EXPECT_EQ(screen.texts[0].color.g, 255);
  Pick(screen, 0);
  EXPECT_EQ(screen.texts.size(), 1u);
  TextRecorder d3d(true);
  UseDevice(d3d);
  texts->SetupRenderData();
  Draw(d3d, 0);
  ASSERT_EQ(d3d.meshes.size(), 1u);
  EXPECT_EQ(d3d.meshes[0].color.r, 9) << "in the highlight dir's colour";
  texts->SetRender(nullptr);
}

TEST_F(TextDrawing, MembersLeftBeyondTheTextsAreNeverDrawnOrPicked) {
  TextRecorder r(true);
  UseDevice(r);
  for (int i = 0; i < 4; ++i) Appended("old", 0, 0, i);
  texts->ClearBufofData();
  // The old members 0 to 3 stay listed although the texts are gone. A list may therefore name
  // indices that have no text, and whatever walks it has to compare each member with the text
  // count.
  EXPECT_EQ(texts->textColors[red].members.size(), 4u) << "colours keep their lists";
  Font("Arial", 20.0);
  Text("new", 0, 0, 9);  // not appended: index 0, listed by the old list
  ASSERT_EQ(texts->SetupRenderData(), 1);
  Draw(r, 0);
  EXPECT_EQ(r.meshes.size(), 1u) << "only member 0 names a text";
  Pick(r, 0);
  EXPECT_EQ(r.meshes.size(), 1u);
  // The same on the screen path, and for the dir operations.
  TextRecorder screen(false);
  texts->SetRender(&screen);
  texts->SetupRenderData();
  Draw(screen, 0);
  EXPECT_EQ(screen.texts.size(), 1u);
  // These calls walk the stale lists as well. Nothing is checked afterwards: the point is that
  // they get through members 1 to 3, which have no text.
  texts->ShowDir(static_cast<LONG>(red), 0);
  texts->ScreenCoordDir(static_cast<LONG>(red), 1);
  texts->ClearDir(static_cast<LONG>(highlight));
  texts->ClearDirs();
  texts->SetRender(nullptr);
}

TEST_F(TextDrawing, ScreenCoordinateTextsAreGivenInPixels) {
  TextRecorder r(false);
  texts->SetRender(&r);
  const ULONG t = Appended("hud", 30, 40, 1);
  // Set before SetupRenderData, because the layout made there depends on whether the position is
  // already in pixels.
  texts->ScreenCoordDir(static_cast<LONG>(red), 1);
  ASSERT_EQ(T(t).screenCoord, 1);
  texts->SetupRenderData();
  Draw(r, 0);
  ASSERT_EQ(r.texts.size(), 1u);
  EXPECT_EQ(r.texts[0].position.x, 30);
  // The host counts y upwards from the bottom edge and the screen downwards from the top.
  EXPECT_EQ(r.texts[0].position.y, r.height - 40);
  EXPECT_EQ(r.texts[0].fontHeight, -20.0f) << "a height in pixels";
  Pick(r, 0);
  EXPECT_TRUE(r.texts.empty()) << "screen-coordinate texts are not picked";
  texts->SetRender(nullptr);
}

TEST_F(TextDrawing, AnInteractiveZoomProjectsOnlyTheTextsNearTheView) {
  TextRecorder r(false);
  r.culls = 1;
  r.device = &glyphs.record;
  texts->SetRender(&r);
  const ULONG near = Appended("near", 100, 200, 1);
  const ULONG far = Appended("far", 5000, 5000, 2);
  zimShowCamera& camera = glyphs.record.camera;
  // The last view is made equal to the present one, so the container sees no zoom in progress and
  // lays out both texts, leaving their state at -1.
  camera.lastScale = camera.scale;
  camera.lastTarget = camera.target;
  ASSERT_EQ(texts->SetupRenderData(), 1);
  EXPECT_EQ(T(near).boundsState, -1);
  Draw(r, 0);
  EXPECT_EQ(r.texts.size(), 1u) << "the far text lies outside the view";
  // Zoomed out by 2: the window of texts worth projecting again grows with
  // the view; the far text stays outside it and is not drawn.
  camera.lastScale = 2 * camera.scale;
  // On the screen path the buffer holds pixel points, found by the texts' position index. The
  // points are overwritten with (-1, -1), so the checks below can tell which ones
  // UpdateScreenCoord projected again.
  auto* points = reinterpret_cast<POINT*>(texts->screenVertices.data);
  points[T(near).positionIndex] = POINT{-1, -1};
  points[T(far).positionIndex] = POINT{-1, -1};
  texts->UpdateScreenCoord(0);
  EXPECT_EQ(T(near).boundsState, 1);
  // State 0 means that the text was skipped, so its old point must not be used: the draw below
  // leaves it out.
  EXPECT_EQ(T(far).boundsState, 0);
  EXPECT_EQ(points[T(near).positionIndex].x, 100) << "projected again";
  EXPECT_EQ(points[T(far).positionIndex].x, -1) << "left alone";
  Draw(r, 0);
  ASSERT_EQ(r.texts.size(), 1u);
  EXPECT_EQ(r.texts[0].text, "near");
  // A renderer that does not cull projects every text.
  r.culls = 0;
  texts->UpdateScreenCoord(0);
  EXPECT_EQ(points[T(far).positionIndex].x, 5000);
  EXPECT_EQ(T(far).boundsState, 1);
  // A view change that is not interactive lays everything out again.
  camera.lastScale = camera.scale;
  texts->UpdateScreenCoord(0);
  EXPECT_EQ(T(far).boundsState, -1);
  texts->SetRender(nullptr);
}

// ---- section -------------------------------------------------------------------------------

std::vector<unsigned char> Store(zimShowTextBufferContainer& c) {
  // Serialize runs twice over the same container: first into an object that only counts, to size
  // the buffer, and then into the buffer. Both runs must go through the same fields, which the
  // comparison of the two positions checks.
  zimShowSerializeFileSize count(0, 1u << 20);
  c.Serialize(&count);
  std::vector<unsigned char> bytes(count.CountedLength());
  zimShowSerializeFilter f(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 1u << 20);
  c.Serialize(&f);
  EXPECT_EQ(f.position, count.position);
  return bytes;
}

void Load(zimShowTextBufferContainer& c, const std::vector<unsigned char>& bytes, LONG version) {
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryImage{bytes.data(), static_cast<DWORD>(bytes.size())}, 1u << 20,
      version);
  c.Serialize(&f);
}

TEST_F(TextTest, AnEmptySectionIs46Bytes) {
  // The exact size pins down the stored form of a container that holds nothing.
  EXPECT_EQ(Store(*texts).size(), 46u);
  Color(1);
  EXPECT_GT(Store(*texts).size(), 46u);
}

TEST_F(TextTest, TheSectionRoundTrips) {
  TextRecorder r(true);
  UseDevice(r);
  Font("Arial", 20.0);
  Color(9);
  Color(255);
  texts->AppendText(Text("first", 1, 2, 11));
  texts->AppendText(Text(kChinese, 3, 4, 12, 6));
  Font("Courier New", 12.0, 450);
  texts->AppendText(Text("first", 5, 6, 13));
  texts->ShowText(1, 0);
  texts->SetupRenderData();
  const std::vector<unsigned char> bytes = Store(*texts);

  zimShowTextBufferContainer loaded;
  // Set to a colour that loading has to overwrite, so the check below doesn't pass on a default
  // value.
  loaded.highlightColor = zimShowColor{1, 2, 3};
  Load(loaded, bytes, 5);
  ASSERT_EQ(loaded.TextCount(), 3u);
  EXPECT_STREQ(loaded.Text(1)->chars, kChinese);
  EXPECT_EQ(loaded.Text(1)->showState, 0);
  EXPECT_EQ(loaded.Text(1)->align, 6);
  EXPECT_EQ(loaded.Text(2)->angle, 450.0f);
  EXPECT_EQ(loaded.statisticCount, 3);
  EXPECT_EQ(loaded.figureRecords.size(), 3u);
  EXPECT_EQ(loaded.meshVertices.count, texts->meshVertices.count);
  ASSERT_EQ(loaded.textColors.size(), 2u);
  EXPECT_EQ(loaded.textColors[1].members.size(), 3u);
  EXPECT_EQ(loaded.fontTable.fonts.count, 2u);
  // What is chosen isn't restored with the data: after a load, a font and a colour have to be
  // chosen again before texts can be created and appended.
  EXPECT_EQ(loaded.fontTable.currentFont, -1);
  EXPECT_EQ(loaded.currentTextColor, -1);
  EXPECT_EQ(loaded.highlightColor.b, 0) << "always (255, 255, 0) after a load";
  EXPECT_EQ(std::memcmp(&loaded.Text(0)->worldMatrix, &texts->Text(0)->worldMatrix, 64), 0);
  // Storing the loaded container must give the same bytes, which also covers fields that aren't
  // checked one by one above.
  EXPECT_EQ(Store(loaded), bytes);
  texts->SetRender(nullptr);
}

TEST_F(TextTest, APendingFileGetsItsGlyphsRightAfterLoading) {
  Font("Arial", 20.0);
  Color(9);
  texts->AppendText(Text("pending"));
  // No renderer was set, so the section is stored with a figure that has no glyph vertices yet.
  ASSERT_EQ(texts->meshesPending, 1);
  ASSERT_EQ(texts->meshVertices.count, 0u);
  const std::vector<unsigned char> bytes = Store(*texts);
  zimShowTextBufferContainer loaded;
  TextRecorder r(true);
  r.device = &glyphs.record;
  // The renderer has to be set before the load, because the missing glyphs are built and uploaded
  // within it. No SetupRenderData follows.
  loaded.SetRender(&r);
  Load(loaded, bytes, 5);
  EXPECT_EQ(loaded.meshesPending, 0);
  EXPECT_GT(loaded.meshVertices.count, 0u);
  EXPECT_GT(loaded.figureRecords[0].indexCount, 0);
  EXPECT_EQ(r.glyphVertices.size(), loaded.meshVertices.count) << "and handed to the renderer";
  // The recorder was declared after the container and is destroyed first, so the container has to
  // let go of it here.
  loaded.SetRender(nullptr);
}

}  // namespace
}  // namespace vorerar
