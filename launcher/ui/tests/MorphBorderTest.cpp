// The gradient border, offscreen: colour lines, side shapes and the pixels
// of the frame in the form's kept image.
#include "launcher/ui/KeptImage.h"
#include "launcher/ui/LauncherForms.h"
#include "launcher/ui/MorphBorder.h"

#include "platform/ui/SysColors.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace zem::launcher;

namespace {

int Grey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) ? qRed(c) : -1; }

std::vector<int> Greys(const std::vector<COLORREF>& line)
{
    std::vector<int> out;
    for (COLORREF c : line)
        out.push_back(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) ? GetRValue(c) : -1);
    return out;
}

TEST(MorphBorder, ColourLines)
{
    struct Case {
        int n;
        int p, q; // greys
        bool middleOut;
        std::vector<int> line;
    };
    const Case cases[] = {
        {11, 0, 192, false, {0, 19, 38, 57, 76, 96, 115, 134, 153, 172, 192}},
        // Folded: even entries rising, odd ones falling.
        {11, 0, 192, true, {0, 38, 76, 115, 153, 192, 172, 134, 96, 57, 19}},
        // An even number of entries (odd width): every entry once.
        {4, 0, 90, true, {0, 60, 90, 30}},
        // Falling: the division truncates toward zero.
        {21, 255, 128, false, {255, 249, 243, 236, 230, 224, 217, 211, 205, 198, 192,
                               186, 179, 173, 167, 160, 154, 148, 141, 135, 128}},
        // One entry: each half rounded down.
        {1, 255, 1, false, {127}},
        {1, 255, 1, true, {127}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Greys(CMorphBorder::ColorLine(c.n, RGB(c.p, c.p, c.p), RGB(c.q, c.q, c.q), c.middleOut)), c.line)
            << c.n << " " << c.middleOut;
    EXPECT_TRUE(CMorphBorder::ColorLine(0, 0, 0, true).empty());
}

TEST(MorphBorder, SideShapesMitreAndNarrowTriangles)
{
    using S = CMorphBorder::Side;
    const CRegion top = CMorphBorder::CreateSideRegion(301, 10, S::Top);
    EXPECT_TRUE(top.Contains({150, 0}));
    EXPECT_TRUE(top.Contains({150, 9}));
    EXPECT_FALSE(top.Contains({150, 10}));
    EXPECT_TRUE(top.Contains({6, 2}));  // above the mitre
    EXPECT_FALSE(top.Contains({2, 6})); // below it: the left side's
    const CRegion left = CMorphBorder::CreateSideRegion(200, 10, S::Left);
    EXPECT_TRUE(left.Contains({2, 6}));
    EXPECT_FALSE(left.Contains({6, 2}));

    // Narrower than twice the width: the top and bottom become triangles
    // meeting in the middle.
    for (S side : {S::Top, S::Bottom}) {
        const CRegion r = CMorphBorder::CreateSideRegion(16, 10, side);
        const RECT box = r.Box();
        EXPECT_LE(box.bottom - box.top, 8) << side;
        const int apex = side == S::Top ? 6 : 1; // a row near the point
        const int base = side == S::Top ? 0 : 7;
        EXPECT_TRUE(r.Contains({8, apex})) << side;
        EXPECT_FALSE(r.Contains({2, apex})) << side;
        EXPECT_FALSE(r.Contains({14, apex})) << side;
        EXPECT_TRUE(r.Contains({2, base})) << side;
    }
}

class MorphBorderForm : public ::testing::Test {
protected:
    QImage Kept(QWidget* w) { return CKeptImage::Of(w)->Image(); }
};

TEST_F(MorphBorderForm, DefaultsFrameEverySideBlackSilverBlack)
{
    QWidget form;
    form.resize(300, 200);
    CMorphBorder border(&form);
    border.ReadProperties(PropertyBag());
    const QImage img = Kept(&form);

    // Across each side, from its outer edge inwards.
    const std::vector<int> top = {57, 96, 134, 172, 192, 192, 153, 115, 76, 38};
    const std::vector<int> left = {38, 76, 115, 153, 192, 192, 172, 134, 96, 57};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(Grey(img.pixel(150, k)), top[k]) << "top " << k;
        EXPECT_EQ(Grey(img.pixel(k, 100)), left[k]) << "left " << k;
        // With MiddleOut the bottom takes the top's band and the right the
        // left's, in the same order (the right side reaches one pixel past
        // the client area, so its last pixel is cut).
        EXPECT_EQ(Grey(img.pixel(150, 190 + k)), top[k]) << "bottom " << k;
        if (k < 9)
            EXPECT_EQ(Grey(img.pixel(291 + k, 100)), left[k]) << "right " << k;
    }
    // Inside the frame the form is untouched.
    const QRgb background = form.palette().color(form.backgroundRole()).rgb();
    EXPECT_EQ(img.pixel(150, 10), background);
    EXPECT_EQ(img.pixel(10, 100), background);
    EXPECT_EQ(img.pixel(150, 100), background);

    // The frame is in what the form shows, also after being hidden and shown.
    form.show();
    form.hide();
    form.show();
    const QImage shown = form.grab().toImage();
    EXPECT_EQ(shown.pixel(150, 4), img.pixel(150, 4));
    EXPECT_EQ(shown.pixel(4, 100), img.pixel(4, 100));
}

TEST_F(MorphBorderForm, MainFormColoursLightOutsideNavyInsideWithMitres)
{
    QWidget form;
    form.resize(300, 200);
    CMorphBorder border(&form);
    PropertyBag bag;
    bag.WriteProperty(u"BorderWidth", u"20");
    bag.WriteProperty(u"Color1", u"8388608");  // 0x800000: navy
    bag.WriteProperty(u"Color2", u"16761024"); // 0xFFC0C0: light blue
    bag.WriteProperty(u"MiddleOut", u"False");
    border.ReadProperties(bag);
    const QImage img = Kept(&form);

    EXPECT_EQ(img.pixel(150, 0), qRgb(182, 182, 248));  // outer edge, top
    EXPECT_EQ(img.pixel(150, 19), qRgb(9, 9, 134));     // inner edge, top
    EXPECT_EQ(img.pixel(0, 100), qRgb(183, 183, 249));  // outer edge, left
    EXPECT_EQ(img.pixel(150, 199), qRgb(183, 183, 249)); // outer edge, bottom (band of the swapped colours)

    // In each corner square every pixel off the diagonal belongs to the
    // nearer side: the colour of that side at that depth.
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            if (a == b)
                continue;
            const QRgb expected = b < a ? img.pixel(150, b) : img.pixel(a, 100);
            ASSERT_EQ(img.pixel(a, b), expected) << a << "," << b;
        }

    PropertyBag saved;
    border.WriteProperties(saved);
    EXPECT_EQ(saved.Count(), 4u);
    PropertyBag defaults;
    CMorphBorder(&form).WriteProperties(defaults);
    EXPECT_EQ(defaults.Count(), 0u);
}

TEST_F(MorphBorderForm, TargetControlByNameInAnyCase)
{
    QWidget form;
    form.resize(300, 200);
    auto* picture = new QLabel(&form);
    picture->setObjectName(QStringLiteral("picFrame"));
    picture->setGeometry(40, 40, 100, 80);
    CMorphBorder border(&form);
    border.SetTargetControlName(QStringLiteral("NoSuchControl"));
    EXPECT_EQ(CKeptImage::Of(&form, false), nullptr); // nothing drawn anywhere
    EXPECT_EQ(CKeptImage::Of(picture, false), nullptr);

    border.SetTargetControlName(QStringLiteral("PICFRAME"));
    EXPECT_EQ(border.Target(), picture);
    ASSERT_NE(CKeptImage::Of(picture, false), nullptr);
    EXPECT_EQ(Grey(Kept(picture).pixel(50, 0)), 57);
    EXPECT_EQ(CKeptImage::Of(&form, false), nullptr);
}

TEST_F(MorphBorderForm, ZeroWidthDrawsNothingAndBadColoursAreWhite)
{
    QWidget form;
    form.resize(120, 90);
    CMorphBorder border(&form);
    border.SetBorderWidth(0);
    border.DisplayBorder();
    EXPECT_EQ(CKeptImage::Of(&form, false), nullptr);

    struct Case {
        DWORD ole;
        COLORREF rgb;
    };
    const Case cases[] = {
        {0x00123456, 0x00123456},
        {0x8000000F, GetSysColor(15)},
        {0x80000099, RGB(255, 255, 255)}, // no such system colour
        {0x01000005, RGB(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMorphBorder::TranslateColor(c.ole), c.rgb) << std::hex << c.ole;

    border.SetBorderWidth(4);
    border.SetColor1(0x80000099);
    border.SetColor2(0x80000099);
    border.DisplayBorder();
    EXPECT_EQ(Kept(&form).pixel(60, 0), qRgb(255, 255, 255));
}

} // namespace

namespace {

TEST(LauncherFormBorders, EveryFormIsFramed)
{
    frmMain main;
    frmPassword password("qzvrudidavizoe");
    frmDisableDirectX notice;
    notice.Timer()->stop();
    frmWaitPleaseWindow wait;
    struct Case {
        QWidget* form;
        const char* name;
        const char* border;
        QRgb outer; // top edge, middle
    };
    const Case cases[] = {
        {&main, "frmMain", "MorphBorder2", qRgb(182, 182, 248)},
        {&password, "frmPassword", "MorphBorder2", qRgb(57, 57, 57)},
        {&notice, "frmDisableDirectX", "MorphBorder1", qRgb(57, 57, 57)},
        {&wait, "frmWaitPleaseWindow", "MorphBorder1", qRgb(182, 182, 248)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.form->objectName(), QString::fromLatin1(c.name));
        EXPECT_NE(c.form->findChild<MorphBorder*>(QString::fromLatin1(c.border)), nullptr) << c.name;
        CKeptImage* kept = CKeptImage::Of(c.form, false);
        ASSERT_NE(kept, nullptr) << c.form->metaObject()->className();
        EXPECT_EQ(kept->Image().pixel(c.form->width() / 2, 0), c.outer) << c.form->metaObject()->className();
    }
}

} // namespace
