// SPDX-License-Identifier: MIT
// The desktop icons are committed files; they must still be what the window's
// emblem draws, or the desktop shows an older picture than the window.
#include "iconrender.h"

#include <QTest>

#if !defined(ORVELA_ICON_DIR) || !defined(ORVELA_APP_ID) || !defined(ORVELA_ICON_SIZES)
#error "ORVELA_ICON_DIR, ORVELA_APP_ID and ORVELA_ICON_SIZES come from tests/CMakeLists.txt"
#endif

namespace {
// Qt's raster engine rounds its blending differently with the processor's
// vector instructions: the same emblem comes out one step apart here and
// there on another machine. A changed picture differs by far more.
constexpr int RoundingSteps = 2;

bool sameUpToRounding(const QImage &left, const QImage &right)
{
    if (left.size() != right.size())
        return false;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb a = left.pixel(x, y);
            const QRgb b = right.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) > RoundingSteps ||
                qAbs(qGreen(a) - qGreen(b)) > RoundingSteps ||
                qAbs(qBlue(a) - qBlue(b)) > RoundingSteps ||
                qAbs(qAlpha(a) - qAlpha(b)) > RoundingSteps)
                return false;
        }
    }
    return true;
}
} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void committedIconIsTheEmblem_data();
    void committedIconIsTheEmblem();
};

void TestIcons::committedIconIsTheEmblem_data()
{
    QTest::addColumn<int>("size");
    const QStringList sizes = QStringLiteral(ORVELA_ICON_SIZES).split(QLatin1Char(','));
    for (const QString &size : sizes)
        QTest::addRow("%sx%s", qPrintable(size), qPrintable(size)) << size.toInt();
}

void TestIcons::committedIconIsTheEmblem()
{
    QFETCH(int, size);
    const QString file =
        QStringLiteral(ORVELA_ICON_DIR "/%1x%1/apps/" ORVELA_APP_ID ".png").arg(size);
    const QImage committed(file);
    QVERIFY2(!committed.isNull(), qPrintable(QStringLiteral("no icon in ") + file));
    QCOMPARE(committed.size(), QSize(size, size));
    // PNG keeps straight alpha: compare in that format, pixel for pixel.
    const QImage drawn = renderDesktopIcon(size).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(sameUpToRounding(committed.convertToFormat(QImage::Format_ARGB32), drawn),
             qPrintable(file + QStringLiteral(" is not what the emblem draws today: run the "
                                              "refresh-icons target (tools/icon/CMakeLists.txt)")));
}

QTEST_MAIN(TestIcons)

#include "tst_icons.moc"
