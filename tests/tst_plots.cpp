// SPDX-License-Identifier: MIT
// The plots of the readings: the history they draw from (its window of
// time, its ring, the time between readings), the histograms' bins and
// range, the axes' ticks; then the "Tracés" window in the real window
// against the virtual beacons, its dots where the readings put them, its
// histograms counting each reading once, and each plot saved as a picture;
// the precision run's distances from its mean, their bins and the curve the
// predicted spread gives, and their plot while the precision panel is open.
#include "app/mainform.h"
#include "app/plots/TErrorPlot.h"
#include "app/plots/THistogramPlot.h"
#include "app/plots/TPlotsWindow.h"
#include "app/plots/TTimePlot.h"
#include "app/plots/plotaxes.h"
#include "app/precision/TPrecisionPanel.h"
#include "series/errorhistogram.h"
#include "series/plotseries.h"
#include "support/beaconwindow.h"
#include "support/filedialogdriver.h"
#include "support/menudriver.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"
#include "tracking/streamrecord.h"
#include "tracking/trackingstage.h"
#include "virtualbeacon.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The plots' context menu entry: plotSaved both picks it by this text and expects the menu to hold
// nothing else.
const QString SaveText = QStringLiteral("Enregistrer le tracé…");

// Enough for the window and ring tests, which look at time alone; the other fields keep their
// defaults.
TPlotSample sampleAt(double timeS)
{
    TPlotSample sample;
    sample.timeS = timeS;
    return sample;
}

// A reading that ran to its end, taken at `startedMs` on the traffic clock.
TTrackedReading readingAt(double startedMs, std::optional<double> replyMsA,
                          std::optional<double> replyMsB, std::optional<QPointF> mm)
{
    // `taken` refers into `reading.placed`, so the lines below fill the value that is returned,
    // not a copy.
    TTrackedReading reading;
    TReading &taken = reading.placed.reading;
    // The clock counts tenths of a millisecond: 1000 ms becomes 10000. Rounding, where a cast
    // would truncate, keeps a start such as 1050 ms from losing a tenth to binary fractions.
    taken.startedTenths = qint64(std::llround(startedMs * 10));
    taken.replyMsA = replyMsA;
    taken.replyMsB = replyMsB;
    // An angle goes with each reply given, so a reading without a reply from B has no angle B
    // either.
    if (replyMsA)
        taken.angleA = 100;
    if (replyMsB)
        taken.angleB = 100;
    // One missing reply is enough to make it a timed-out reading. A caller who wants another end
    // overwrites this field afterwards, as readingsKept does with Stopped.
    taken.end = replyMsA && replyMsB ? TReadingEnd::Replies : TReadingEnd::Deadline;
    // The reading ends 500 tenths, that is 50 ms, after its start, whatever the replies were.
    taken.endedTenths = taken.startedTenths + 500;
    reading.placed.shown = true;
    reading.placed.mm = mm;
    if (mm)
        reading.placed.pixels = QPoint(200, 200);
    return reading;
}

// The pixel at `at` or one of its eight neighbours has `colour`, or one
// within `tolerance` on each channel (a smoothed line's edge).
bool colourNear(const QImage &image, QPointF at, const QColor &colour, int tolerance = 0)
{
    // Floor, not truncation, names the pixel that holds the point: x = 200.7 lies in pixel 200,
    // and x = -0.5 in pixel -1, where truncation would give 0 and shift the neighbourhood.
    const QPoint centre(int(std::floor(at.x())), int(std::floor(at.y())));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint pixel = centre + QPoint(dx, dy);
            // A neighbour outside the image has no colour to read, so it is passed over. A point
            // wholly off the image therefore answers false, which is also what the check for stray
            // dots looks for.
            if (!image.rect().contains(pixel))
                continue;
            const QColor there = image.pixelColor(pixel);
            // Channels are compared one at a time and must agree within the tolerance together;
            // with the default of 0 the match is exact. Alpha is not looked at.
            if (std::abs(there.red() - colour.red()) <= tolerance &&
                std::abs(there.green() - colour.green()) <= tolerance &&
                std::abs(there.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

} // namespace

// Two kinds of test share this class. Those from historyWindow to errorBins call the series and
// axis code directly and need no window; those after cleanup start with startWindow, which fills
// the members below. Qt Test runs initTestCase once and cleanup after each test and each data row,
// so no row inherits a window, a folder or a caught box from the one before.
class TestPlots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void historyWindow_data();
    void historyWindow();
    void readingsKept();
    void histogramBins_data();
    void histogramBins();
    void histogramRange_data();
    void histogramRange();
    void axisTicks_data();
    void axisTicks();
    void distanceDensity_data();
    void distanceDensity();
    void deviationSpread_data();
    void deviationSpread();
    void errorBins_data();
    void errorBins();

    void cleanup();
    void dotsWhereTheReadingsPutThem();
    void filteredLineWhileTracking();
    void histogramsCountEachReading();
    void errorHistogramFollowsTheRun();
    void plotSaved_data();
    void plotSaved();

private:
    // Valid only between a startWindow and the next cleanup, since it goes through m_window. The
    // pointer is borrowed from the window.
    TMainForm *form() const { return m_window->form(); }
    // Looked up again on each call instead of being kept, so it holds nothing stale across rows.
    // It is null when the form has no such child, which openPlots tests for.
    TPlotsWindow *plots() const { return form()->findChild<TPlotsWindow *>(); }
    // The real window against the virtual beacons, sweeping.
    bool startWindow();
    // Also used to bring the window back after a close. False when the command could not be chosen
    // or the window is not visible afterwards.
    bool openPlots();
    // Null when the command could not be chosen or the panel is not visible, so callers check the
    // pointer before using it.
    TPrecisionPanel *openPrecision();
    // A spy records only what is emitted after it is made. The tests create it just before the
    // readings they count, so those taken earlier stay out of its size.
    std::unique_ptr<QSignalSpy> spyTracked() const
    {
        return std::make_unique<QSignalSpy>(form()->findChild<TTrackingStage *>(),
                                            &TTrackingStage::tracked);
    }

    // Set once by initTestCase and handed to each BeaconWindow that startWindow builds.
    QString m_home;
    // Declared in the order they are built. The window is made on *m_beacons, so destruction in
    // reverse order takes the window down before the beacons, as cleanup does explicitly.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<beacons::VirtualBeaconPair> m_beacons;
    std::unique_ptr<BeaconWindow> m_window;
    // A plain pointer, made anew by startWindow and deleted by cleanup, so that the count of boxes
    // in one row does not include those of another.
    ModalCatcher *boxes = nullptr;
};

void TestPlots::initTestCase()
{
    m_home = useTemporaryConfigHome();
    TMainForm::initialiseApplication(*qApp);
}

// Each row adds samples at `times` to a ring of `capacity`, then gives the time expected at index
// 0, the time of the first sample within `windowS` of the newest, and the newest sample's
// interval, empty when it has none.
void TestPlots::historyWindow_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<double>("windowS");
    QTest::addColumn<double>("oldestKept");
    QTest::addColumn<double>("firstInWindow");
    QTest::addColumn<std::optional<double>>("newestSinceMs");

    // Used as an int because the column is one; historyWindow converts it back to a size.
    const int roomy = int(TPlotHistory::DefaultCapacity);
    QList<double> tenSeconds;
    for (int t = 0; t <= 100; t += 10)
        tenSeconds << t;
    // The newest is at 100 s, so a 30 s window begins at 70 s. The whole series spans less than
    // five minutes, so 0 is still kept, and the last step of 10 s reads 10000 ms.
    QTest::newRow("the last 30 s of 100")
        << roomy << tenSeconds << 30.0 << 0.0 << 70.0 << std::optional<double>(10000.0);
    // 30 − 30 = 0 falls exactly on the window's start: the bound is inclusive.
    QTest::newRow("the window's first moment is in it")
        << roomy << QList<double>{0, 30} << 30.0 << 0.0 << 0.0 << std::optional<double>(30000.0);
    // With 301 the newest, five minutes reach back to 1 s: the sample at 0 is dropped and 100
    // becomes the oldest. The 30 s window starts at 271 s, so 300 is the first in it.
    QTest::newRow("five minutes kept, no more")
        << roomy << QList<double>{0, 100, 200, 300, 301} << 30.0 << 100.0 << 300.0
        << std::optional<double>(1000.0);
    // Here capacity, not age, is the limit: five samples in a ring of three leave 2, 3 and 4, all
    // of them within the 30 s.
    QTest::newRow("a full ring drops its oldest")
        << 3 << QList<double>{0, 1, 2, 3, 4} << 30.0 << 2.0 << 2.0 << std::optional<double>(1000.0);
    // Going from 20 s to 5 s drops what was held, so 5 is both oldest and newest. Keeping the
    // earlier samples would break the ascending order and give a negative interval.
    QTest::newRow("a clock that went back starts again")
        << roomy << QList<double>{10, 20, 5} << 300.0 << 5.0 << 5.0 << std::optional<double>();
    QTest::newRow("a single reading has no time since another")
        << roomy << QList<double>{42} << 30.0 << 42.0 << 42.0 << std::optional<double>();

    // Five minutes at 20 readings a second fit the ring whole.
    QList<double> fastest;
    // As many samples as the ring holds, 0.05 s apart. The row expects the first, at 1000 s, to be
    // both kept and inside the longest window, so capacity, window and shortest period have to be
    // changed together.
    for (int i = 0; i < roomy; ++i)
        fastest << 1000.0 + i * 0.05;
    QTest::newRow("five minutes at the fastest period")
        << roomy << fastest << TPlotHistory::LongestWindowS << 1000.0 << 1000.0
        << std::optional<double>(50.0);
}

void TestPlots::historyWindow()
{
    QFETCH(int, capacity);
    QFETCH(QList<double>, times);
    QFETCH(double, windowS);
    QFETCH(double, oldestKept);
    QFETCH(double, firstInWindow);
    QFETCH(std::optional<double>, newestSinceMs);

    // Braces are needed: with parentheses this line would declare a function taking a std::size_t
    // called `capacity`, not a history.
    TPlotHistory history{std::size_t(capacity)};
    for (const double t : times)
        history.add(sampleAt(t));
    QCOMPARE(history.at(0).timeS, oldestKept);
    // firstWithin gives an index for at(), not a time; it counts from the oldest sample kept.
    QCOMPARE(history.at(history.firstWithin(windowS)).timeS, firstInWindow);
    // Oldest first, in the order they came.
    for (std::size_t i = 1; i < history.size(); ++i)
        QVERIFY(history.at(i - 1).timeS < history.at(i).timeS);
    QCOMPARE(history.newest().timeS, times.last());
    // Presence is compared first, so that the dereferences below happen only when both sides hold
    // a value.
    QCOMPARE(history.newest().sincePreviousMs.has_value(), newestSinceMs.has_value());
    // The times are in seconds and steps such as 0.05 are not exact in binary, so the interval in
    // milliseconds is compared within a margin.
    if (newestSinceMs)
        QVERIFY(std::abs(*history.newest().sincePreviousMs - *newestSinceMs) < 1e-6);
}

// Follows whole readings into the history: which are refused, which fields a sample gets, and at
// what moment the raw and filtered positions stand.
void TestPlots::readingsKept()
{
    TPlotHistory history;
    // A reading stopped or failed says nothing of the beacons' timing.
    TTrackedReading stopped = readingAt(900, std::nullopt, std::nullopt, std::nullopt);
    // Without replies readingAt marks the reading as timed out, which the history does accept;
    // Stopped is what makes it refuse this one.
    stopped.placed.reading.end = TReadingEnd::Stopped;
    history.add(stopped);
    QVERIFY(history.empty());

    history.add(readingAt(1000, 20.0, 60.0, QPointF(1500, 1000)));
    // A timed-out reading still spaces the readings and times beacon A.
    history.add(readingAt(1050, 21.5, std::nullopt, std::nullopt));
    // The stopped reading left no trace: had it been kept, there would be three, and the first
    // interval would count from 900 ms.
    QCOMPARE(history.size(), std::size_t(2));

    const TPlotSample &placed = history.at(0);
    // The sample's own time is the reading's start, in seconds: 1000 ms is 1.0.
    QCOMPARE(placed.timeS, 1.0);
    QCOMPARE(placed.rawMm, std::optional<QPointF>(QPointF(1500, 1000)));
    // The raw position stands between the two angles' moments.
    QCOMPARE(placed.rawTimeS, 1.04);
    // readingAt leaves tracking off and sets no estimate, so there is no filtered position to
    // plot.
    QVERIFY(!placed.filteredMm);

    const TPlotSample &timedOut = history.at(1);
    // With only A's reply there is no position, yet the sample stays in the history for its other
    // plots.
    QVERIFY(!timedOut.rawMm);
    QCOMPARE(timedOut.replyMsA, std::optional<double>(21.5));
    QVERIFY(!timedOut.replyMsB);
    // Measured from start to start, 1050 − 1000 ms. A missing interval reads as 0 and fails the
    // check instead of dereferencing an empty optional.
    QVERIFY(std::abs(timedOut.sincePreviousMs.value_or(0) - 50.0) < 1e-9);

    // The tracker's estimate at its own moment.
    TTrackedReading tracked = readingAt(1100, 20.0, 40.0, QPointF(1510, 1000));
    // A filtered position needs the tracker on and an estimate in the step; both are set here.
    tracked.tracking = true;
    TTrackEstimate estimate;
    estimate.atTenths = 11350;
    estimate.positionMm = QPointF(1505, 998);
    tracked.step.estimate = estimate;
    history.add(tracked);
    QCOMPARE(history.newest().filteredMm, std::optional<QPointF>(QPointF(1505, 998)));
    // 11350 tenths of a millisecond are 1.135 s. The estimate's moment differs on purpose from the
    // raw one below, so that mixing the two up would show.
    QCOMPARE(history.newest().filteredTimeS, 1.135);
    // 1100 ms plus (20 + 40) / 2 = 30 ms: the raw position keeps its own moment while tracking.
    QCOMPARE(history.newest().rawTimeS, 1.13);
}

// Each row lists the count expected in every bin from the lowest up, then the values that fall
// below and above the range.
void TestPlots::histogramBins_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("bins");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("below");
    QTest::addColumn<int>("above");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bins 2 wide: 0 and 1.999 fall in the first, 2 opens the second, and 9.999 shares the last
    // with 10, the top edge, which would otherwise count as above.
    QTest::newRow("edges go to the bin they start, the top to the last")
        << 0.0 << 10.0 << 5 << QList<double>{0, 1.999, 2, 9.999, 10} << QList<int>{2, 1, 0, 0, 2}
        << 0 << 0;
    // -0.001 and -1e9 are below, 10.001 and 1e9 above; 5 lies between 4 and 6, the third bin.
    QTest::newRow("outside counted apart")
        << 0.0 << 10.0 << 5 << QList<double>{-0.001, 10.001, 5, 1e9, -1e9}
        << QList<int>{0, 0, 1, 0, 0} << 2 << 2;
    // Neither 20.1 nor a width of 0.1 is exact in binary, so a plain division and floor could put
    // an edge value one bin too low. 20.3 is the top edge and joins 20.2.
    QTest::newRow("tenths of a millisecond on their own bins")
        << 20.0 << 20.3 << 3 << QList<double>{20.0, 20.1, 20.2, 20.3} << QList<int>{1, 1, 2} << 0
        << 0;
    // The sum of tenths of a millisecond lands a hair off a round edge.
    QTest::newRow("a hair beyond an edge is on it")
        << 50.0 << 50.05 << 1 << QList<double>{50.0 - 1e-12, 50.05 + 1e-12} << QList<int>{2} << 0
        << 0;
    // NaN compares false with both limits, so it needs a case of its own: it adds to no bin and to
    // neither outside count.
    QTest::newRow("no number counts nowhere")
        << 0.0 << 1.0 << 1 << QList<double>{nan, 0.5} << QList<int>{1} << 0 << 0;
}

void TestPlots::histogramBins()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, bins);
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, counts);
    QFETCH(int, below);
    QFETCH(int, above);

    THistogram histogram(low, high, bins);
    for (const double value : values)
        histogram.add(value);
    QList<int> got;
    for (int bin = 0; bin < histogram.binCount(); ++bin)
        got << histogram.count(bin);
    // Comparing the lists checks the number of bins along with their contents.
    QCOMPARE(got, counts);
    QCOMPARE(histogram.below(), below);
    QCOMPARE(histogram.above(), above);
}

// `outside` is how many of the row's values the chosen range leaves out. Zero bins stands for no
// range at all.
void TestPlots::histogramRange_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("outside");

    QList<double> spread;
    for (int ms = 20; ms <= 29; ++ms)
        spread << ms;
    // Ten bins wanted for 20 to 29 ms: the width comes out at 1 ms and the range ends at 30, so
    // that 29 has a bin of its own.
    QTest::newRow("one bin a millisecond") << spread << 20.0 << 30.0 << 10 << 0;
    // The values span nothing, so a width taken from their spread would be zero; one bin of 0.05
    // ms is expected instead.
    QTest::newRow("values that agree still get a bar")
        << QList<double>{50, 50, 50} << 50.0 << 50.05 << 1 << 0;
    QList<double> stray(100, 50.0);
    stray << 2000.0;
    // 100 values at 50 and one at 2000: stretching the range to 2000 would put the hundred in a
    // single bar, so the stray is left out and counted as the one outside.
    QTest::newRow("a stray value does not squeeze the rest") << stray << 50.0 << 50.05 << 1 << 1;
    // Readings 50 ms apart on the traffic clock, in seconds: the intervals
    // come out a hair either side of 50 ms.
    QList<double> periodic;
    // Both ends are divided to seconds before subtracting, to get the same rounding errors as real
    // intervals.
    for (int i = 1; i <= 100; ++i)
        periodic << (double(10000 + 500 * i) / 10000.0 - double(10000 + 500 * (i - 1)) / 10000.0) *
                        1000.0;
    QTest::newRow("a steady period on its own bar") << periodic << 50.0 << 50.05 << 1 << 0;
    // An infinite value cannot bound a range, and nothing else is left to choose one from.
    QTest::newRow("no finite value")
        << QList<double>{std::numeric_limits<double>::infinity()} << 0.0 << 0.0 << 0 << 0;
}

void TestPlots::histogramRange()
{
    QFETCH(QList<double>, values);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, bins);
    QFETCH(int, outside);

    // The leading :: reaches the free function; inside the class the plain name is this test's own
    // slot. The same goes for axisTicks, distanceDensity, deviationSpread and errorBins'
    // errorHistogram call keeps to the same form.
    const std::optional<THistogramRange> range =
        ::histogramRange(std::vector<double>(values.begin(), values.end()), 10);
    QCOMPARE(range.has_value(), bins > 0);
    // A row without a range has nothing more to check; its low and high are placeholders.
    if (!range)
        return;
    QVERIFY2(std::abs(range->low - low) < 1e-9, qPrintable(QString::number(range->low)));
    QVERIFY2(std::abs(range->high - high) < 1e-9, qPrintable(QString::number(range->high)));
    QCOMPARE(range->bins, bins);
    // The range is then used as the plots use one, to show that values lying a hair off its edges
    // are still counted inside.
    THistogram histogram(range->low, range->high, range->bins);
    for (const double value : values)
        histogram.add(value);
    QCOMPARE(histogram.below() + histogram.above(), outside);
}

// `most` is the largest number of ticks allowed; the step has to be a round one that keeps within
// it.
void TestPlots::axisTicks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("most");
    QTest::addColumn<QStringList>("labels");

    // Labels carry the typographic minus sign, U+2212, not the keyboard's hyphen.
    const QString minus(QChar(0x2212));
    // A step of 5 over 30 s gives seven ticks with both ends, exactly the most allowed.
    QTest::newRow("the last 30 s")
        << -30.0 << 0.0 << 7 << QStringList{minus + "30", minus + "25", minus + "20", minus + "15",
                                            minus + "10", minus + "5",  "0"};
    QTest::newRow("the last 5 min") << -300.0 << 0.0 << 7 << QStringList{minus + "300",
                                                                         minus + "250",
                                                                         minus + "200",
                                                                         minus + "150",
                                                                         minus + "100",
                                                                         minus + "50",
                                                                         "0"};
    // A step of 0.5 gives three ticks; 0.2 would give six, above the four allowed. The labels
    // share the step's number of decimals, hence "0,0" and not "0".
    QTest::newRow("decimal comma") << 0.0 << 1.0 << 4 << QStringList{"0,0", "0,5", "1,0"};
    // Ticks are multiples of the step, here 20, so the ends 950 and 1050 carry none.
    QTest::newRow("inside the range only")
        << 950.0 << 1050.0 << 5 << QStringList{"960", "980", "1000", "1020", "1040"};
    // A range of no width gives no tick, instead of a step of zero.
    QTest::newRow("no range") << 5.0 << 5.0 << 5 << QStringList{};
}

void TestPlots::axisTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, most);
    QFETCH(QStringList, labels);

    const TAxisTicks ticks = ::axisTicks(low, high, most);
    QStringList got;
    // The step goes along with the value because it decides how many decimals are written.
    for (const double value : ticks.values)
        got << tickText(value, ticks.step);
    QCOMPARE(got, labels);
}

void TestPlots::distanceDensity_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    QTest::addColumn<double>("density");

    // Rayleigh: r / σ² · exp(−r² / 2σ²).
    QTest::newRow("circular, at one sd") << 2.0 << 2.0 << 2.0 << 0.3032653298563167;
    // The density has r as a factor, so it vanishes at the centre however narrow the spread.
    QTest::newRow("nothing at the centre") << 0.0 << 2.0 << 1.0 << 0.0;
    QTest::newRow("no negative distance") << -1.0 << 2.0 << 2.0 << 0.0;
    // r / (σ₁σ₂) · exp(−r²/4 · (1/σ₁² + 1/σ₂²)) · I₀(r²/4 · (1/σ₂² − 1/σ₁²)).
    QTest::newRow("twice as long as wide") << 1.0 << 2.0 << 1.0 << 0.3690299935661065;
    QTest::newRow("four times, in the tail") << 3.0 << 2.0 << 0.5 << 0.13589935684912252;
    // Far past where I₀ alone would overflow a double.
    QTest::newRow("a hundred times") << 5.0 << 10.0 << 0.1 << 0.07043068369462843;
    // Twice the normal's density on one side.
    QTest::newRow("along a line") << 2.0 << 2.0 << 0.0 << 0.24197072451914337;
    // A zero major sd means no spread in either direction, and the density is given as 0 rather
    // than a division by zero.
    QTest::newRow("no spread") << 1.0 << 0.0 << 0.0 << 0.0;
}

void TestPlots::distanceDensity()
{
    QFETCH(double, distance);
    QFETCH(double, major);
    QFETCH(double, minor);
    QFETCH(double, density);

    const double got = ::distanceDensity(distance, {major, minor});
    // On failure the value is printed with 17 digits, enough to tell any two doubles apart.
    QVERIFY2(std::abs(got - density) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
}

// The long axis comes from the 95 % radius, the short one from what remains, since the two
// variances add up to the same sum on any pair of perpendicular axes: 1 + 1 − 1.6 = 0.4. A major
// sd of 0 stands for no result.
void TestPlots::deviationSpread_data()
{
    QTest::addColumn<double>("sdX");
    QTest::addColumn<double>("sdY");
    QTest::addColumn<double>("radius95");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");

    // The 95 % radius is sqrt(5.991) times the long axis's sd; around the
    // mean of n positions each sd shrinks by sqrt((n − 1) / n).
    QTest::newRow("along the axes, five positions")
        << 3.0 << 4.0 << 9.790987322723266 << 5 << 3.5777087639996634 << 2.6832815729997477;
    // Variances 1 and 1, covariance 0.6: axes of variance 1.6 and 0.4.
    QTest::newRow("correlated, 101 positions")
        << 1.0 << 1.0 << 3.0961820481639597 << 101 << 1.2586335510551052 << 0.6293167755275526;
    // The mean of a single position is that position: the factor sqrt(0 / 1) is zero and there is
    // no spread to give.
    QTest::newRow("one position, no spread about its mean")
        << 1.0 << 1.0 << 2.4477468306808166 << 1 << 0.0 << 0.0;
    // Ten positions would be enough; it is the zero prediction that leaves nothing to draw.
    QTest::newRow("no spread predicted") << 0.0 << 0.0 << 0.0 << 10 << 0.0 << 0.0;
}

void TestPlots::deviationSpread()
{
    QFETCH(double, sdX);
    QFETCH(double, sdY);
    QFETCH(double, radius95);
    QFETCH(int, count);
    QFETCH(double, major);
    QFETCH(double, minor);

    const std::optional<TPrincipalSpread> spread =
        ::deviationSpread(TPredictedSpread{sdX, sdY, radius95}, count);
    // The rows have no separate column for "no result": a major sd of 0 says it.
    QCOMPARE(spread.has_value(), major > 0.0);
    if (!spread)
        return;
    QVERIFY2(std::abs(spread->majorSdMm - major) < 1e-9,
             qPrintable(QString::number(spread->majorSdMm)));
    QVERIFY2(std::abs(spread->minorSdMm - minor) < 1e-9,
             qPrintable(QString::number(spread->minorSdMm)));
}

// Rows give the positions of a run and, where there is one, its predicted spread; then the top of
// the range, the count in each bin and, for a prediction, one point of the expected curve. Empty
// counts stand for no histogram.
void TestPlots::errorBins_data()
{
    QTest::addColumn<QList<QPointF>>("positions");
    // sd x, sd y and 95 % radius; none when empty.
    QTest::addColumn<QList<double>>("predicted");
    QTest::addColumn<double>("high");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("above");
    // A point of the expected curve: a distance and the readings a bin
    // holds there; none when the distance is negative.
    QTest::addColumn<double>("curveAt");
    QTest::addColumn<double>("curveCount");

    // Every corner √2 from the middle; √2 / 10 bins rounds to 0,2 mm.
    const QList<QPointF> square{{0, 0}, {2, 0}, {0, 2}, {2, 2}};
    // The mean is (1, 1), and √2 = 1.414 in bins of 0.2 mm falls in the eighth, from 1.4 to 1.6,
    // which also ends the range.
    QTest::newRow("a square's corners") << square << QList<double>{} << 1.6
                                        << QList<int>{0, 0, 0, 0, 0, 0, 0, 4} << 0 << -1.0 << 0.0;
    // Distances of zero from the mean still need a range: one bin, 0.1 mm wide.
    QTest::newRow("all in one place") << QList<QPointF>{{5, 5}, {5, 5}, {5, 5}} << QList<double>{}
                                      << 0.1 << QList<int>{3} << 0 << -1.0 << 0.0;
    // The mean at (1, 0): 99 positions 1 mm from it, up to the last bin's
    // top edge, and one 99 mm away, counted apart.
    QList<QPointF> stray(99, QPointF(0, 0));
    // (99 × 0 + 100) / 100 = 1: the one stray moves the mean by 1 mm, which is why the other 99
    // are not at distance 0.
    stray << QPointF(100, 0);
    QTest::newRow("a stray beyond the 99th percentile")
        << stray << QList<double>{} << 1.0 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 99} << 1 << -1.0
        << 0.0;
    // Sd 1 mm each way, sqrt(3/4) about the mean of four: the range reaches
    // the curve's 99 % (3,03 sd = 2,63 mm) in bins of 0,5 mm; at 1 mm,
    // 4 × 0,5 × Rayleigh(1; 0,75) = 2 × exp(−2/3) / 0,75.
    QTest::newRow("circular prediction")
        << square << QList<double>{1.0, 1.0, 2.4477468306808166} << 3.0
        << QList<int>{0, 0, 4, 0, 0, 0} << 0 << 1.0 << 1.3691123174202453;
    // Sds 2 and 1 mm: about the mean, sqrt(3) and sqrt(3/4); bins of 1 mm.
    QTest::newRow("elongated prediction")
        << square << QList<double>{2.0, 1.0, 4.895493661361633} << 6.0
        << QList<int>{0, 4, 0, 0, 0, 0} << 0 << 1.5 << 1.6928009159617137;
    // A prediction alone makes no histogram: without a position there is no mean to measure from.
    QTest::newRow("no position") << QList<QPointF>{} << QList<double>{1.0, 1.0, 2.45} << 0.0
                                 << QList<int>{} << 0 << -1.0 << 0.0;
}

void TestPlots::errorBins()
{
    QFETCH(QList<QPointF>, positions);
    QFETCH(QList<double>, predicted);
    QFETCH(double, high);
    QFETCH(QList<int>, counts);
    QFETCH(int, above);
    QFETCH(double, curveAt);
    QFETCH(double, curveCount);

    std::optional<TPredictedSpread> spread;
    if (!predicted.isEmpty())
        spread = TPredictedSpread{predicted[0], predicted[1], predicted[2]};
    // The count is chosen so that the rows' curveAt falls on a point: 120 steps over 3 mm are
    // 0.025 mm each, with 1.0 at the 40th; over 6 mm they are 0.05 mm, with 1.5 at the 30th.
    // Another count may leave nothing to find below.
    constexpr int CurvePoints = 121;
    const std::optional<TErrorHistogram> errors = ::errorHistogram(
        std::vector<QPointF>(positions.begin(), positions.end()), spread, 10, CurvePoints);
    QCOMPARE(errors.has_value(), !counts.isEmpty());
    if (!errors)
        return;
    // The count covers the whole run, including positions beyond the last bin.
    QCOMPARE(errors->count, int(positions.size()));
    const THistogram &bins = errors->bins;
    QCOMPARE(bins.low(), 0.0);
    QVERIFY2(std::abs(bins.high() - high) < 1e-9, qPrintable(QString::number(bins.high())));
    QList<int> got;
    for (int bin = 0; bin < bins.binCount(); ++bin)
        got << bins.count(bin);
    QCOMPARE(got, counts);
    QCOMPARE(bins.above(), above);

    // The curve is there exactly when a prediction was given.
    QCOMPARE(errors->expected.empty(), !spread.has_value());
    if (!spread)
        return;
    QCOMPARE(int(errors->expected.size()), CurvePoints);
    QCOMPARE(errors->expected.front().x(), 0.0);
    QVERIFY(std::abs(errors->expected.back().x() - high) < 1e-9);
    const auto at =
        std::find_if(errors->expected.begin(), errors->expected.end(),
                     [&](const QPointF &point) { return std::abs(point.x() - curveAt) < 1e-9; });
    // Checked before `at` is dereferenced on the next line.
    QVERIFY(at != errors->expected.end());
    QVERIFY2(std::abs(at->y() - curveCount) < 1e-9, qPrintable(QString::number(at->y(), 'g', 17)));
    // Over the range, which reaches the curve's 99 %, the curve holds
    // about as many readings as the run, in bins of its width.
    double held = 0.0;
    // Sums trapezia between neighbouring points, hence the start at 1.
    for (std::size_t i = 1; i < errors->expected.size(); ++i) {
        const QPointF &left = errors->expected[i - 1];
        const QPointF &right = errors->expected[i];
        held += (left.y() + right.y()) / 2 * (right.x() - left.x());
    }
    // The curve's height is in readings per bin, so its area has to be divided by the bin width to
    // give readings: for the circular row, about 2 mm × readings / 0.5 mm = 4.
    held /= bins.binWidth();
    // The lower bound is the 99 % that the range must reach; the upper one leaves a little room
    // for the error of the trapezia.
    QVERIFY2(held > 0.99 * errors->count && held < 1.001 * errors->count,
             qPrintable(QString::number(held)));
}

// To be called once per test, before anything that uses form() or plots(); it overwrites `boxes`
// without deleting it, which is left to cleanup.
bool TestPlots::startWindow()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_beacons = std::make_unique<beacons::VirtualBeaconPair>();
    // No delay is added to the replies, so that taking many readings stays quick.
    m_beacons->setReplyDelay(0);
    m_beacons->setTargetMm(QPointF(1500, 1000));
    m_window = std::make_unique<BeaconWindow>(*m_beacons, m_home);
    // In place before the window starts, so that a box raised during the start is caught too.
    boxes = new ModalCatcher(this);
    // The order matters and && stops at the first failure: settings written, then the window
    // started with them, then the link opened and the sweep begun.
    return m_window->writeSettings() && m_window->start() && m_window->openLinkAndSweep();
}

// Also runs after the tests that open no window, where resetting empty pointers and deleting a
// null one do nothing.
void TestPlots::cleanup()
{
    // The window goes before the beacons it was built on, and the folder last.
    m_window.reset();
    m_beacons.reset();
    m_dir.reset();
    delete boxes;
    boxes = nullptr;
}

bool TestPlots::openPlots()
{
    if (!m_window->chooseFromField("actPlots"))
        return false;
    // Opened and left open: the menu's click has returned.
    return plots() && plots()->isVisible();
}

// Takes three readings at known places, then looks in a picture of each time plot for a dot at the
// pixel where the plot itself maps the reading's moment and value.
void TestPlots::dotsWhereTheReadingsPutThem()
{
    QVERIFY(startWindow());
    QCOMPARE(m_window->action("actPlots")->text(), QStringLiteral("Tracés…"));
    QVERIFY(openPlots());
    QCOMPARE(plots()->windowTitle(), QStringLiteral("Tracés"));
    // The keyboard stays with the main window's commands.
    QVERIFY(!plots()->isAncestorOf(QApplication::focusWidget()));

    auto tracked = spyTracked();
    // The three differ in both x and y, so neither plot can pass with its dots on one level.
    const QPointF targets[] = {{1000, 800}, {2000, 1300}, {1500, 1000}};
    for (const QPointF &target : targets) {
        m_beacons->setTargetMm(target);
        QVERIFY(m_window->readOnce());
    }
    // One signal for each reading; a sweep that reported twice would show here.
    QCOMPARE(tracked->size(), 3);

    for (TTimePlot *plot : {plots()->xPlot(), plots()->yPlot()}) {
        const bool isX = plot == plots()->xPlot();
        // Grabbed once, with no reading taken between the picture and the pixelAt calls, so the
        // mapping is that of the picture.
        const QImage image = plot->grab().toImage();
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (const QList<QVariant> &signal : *tracked) {
            const auto reading = signal.at(0).value<TTrackedReading>();
            // Has to hold before the position is dereferenced below.
            QVERIFY(reading.placed.mm);
            const double mm = isX ? reading.placed.mm->x() : reading.placed.mm->y();
            // Tenths of a millisecond to seconds, the unit of the time axis: 10400 becomes 1.04.
            const double moment = double(positionMomentTenths(reading)) / 10000.0;
            const QPointF at = plot->pixelAt(moment, mm);
            QVERIFY2(colourNear(image, at, TTimePlot::rawColour()),
                     qPrintable(QStringLiteral("%1 %2 mm at %3, %4")
                                    .arg(plot->title())
                                    .arg(mm)
                                    .arg(at.x())
                                    .arg(at.y())));
            lowest = std::min(lowest, mm);
            highest = std::max(highest, mm);
        }
        // Nothing beyond the readings' values: a dot elsewhere is in the
        // wrong place.
        const double moment =
            double(positionMomentTenths(tracked->last().at(0).value<TTrackedReading>())) / 10000.0;
        // The last target lies between the other two on both axes, so 150 mm beyond either extreme
        // is well clear of its dot at that moment.
        for (const double mm : {lowest - 150, highest + 150}) {
            QVERIFY2(!colourNear(image, plot->pixelAt(moment, mm), TTimePlot::rawColour()),
                     qPrintable(QStringLiteral("%1 %2 mm").arg(plot->title()).arg(mm)));
        }
    }
}

void TestPlots::filteredLineWhileTracking()
{
    QVERIFY(startWindow());
    QVERIFY(openPlots());
    // Tracking is switched on before the first counted reading, so that each of the six carries an
    // estimate.
    QVERIFY(m_window->chooseFromField("actTracking"));
    auto tracked = spyTracked();
    for (int step = 0; step < 6; ++step) {
        // The target moves by 60 mm in x and 30 mm in y per reading, from (1200, 900) to (1500,
        // 1050), which gives a sloping line on both plots.
        m_beacons->setTargetMm(QPointF(1200 + 60 * step, 900 + 30 * step));
        QVERIFY(m_window->readOnce());
    }
    QCOMPARE(tracked->size(), 6);

    // The line runs through every estimate, at the estimate's own moment.
    for (TTimePlot *plot : {plots()->xPlot(), plots()->yPlot()}) {
        const bool isX = plot == plots()->xPlot();
        const QImage image = plot->grab().toImage();
        for (const QList<QVariant> &signal : *tracked) {
            const auto reading = signal.at(0).value<TTrackedReading>();
            QVERIFY(reading.tracking);
            QVERIFY(reading.step.estimate);
            const TTrackEstimate &estimate = *reading.step.estimate;
            const double mm = isX ? estimate.positionMm.x() : estimate.positionMm.y();
            const QPointF at = plot->pixelAt(double(estimate.atTenths) / 10000.0, mm);
            // Smoothing blends the line with what lies behind it, so an exact match, as for the
            // dots, could fail on a correct line.
            QVERIFY2(colourNear(image, at, TTimePlot::filteredColour(), 40),
                     qPrintable(QStringLiteral("%1 %2 mm at %3, %4")
                                    .arg(plot->title())
                                    .arg(mm)
                                    .arg(at.x())
                                    .arg(at.y())));
        }
    }
}

void TestPlots::histogramsCountEachReading()
{
    QVERIFY(startWindow());
    // Readings taken before the window opens show in it.
    QVERIFY(m_window->readOnce());
    QVERIFY(openPlots());
    for (int reading = 0; reading < 4; ++reading)
        QVERIFY(m_window->readOnce());

    // Every reading in the window, in a bin or counted apart.
    const auto counted = [this](const char *name) {
        // A plot with no histogram counts as 0, so that the comparison fails plainly instead of an
        // empty optional being read.
        const std::optional<THistogram> bins =
            plots()->findChild<THistogramPlot *>(QString::fromLatin1(name))->histogram();
        return bins ? bins->inside() + bins->below() + bins->above() : 0;
    };
    // One reading before the window opened and four after it.
    QCOMPARE(counted("plotReplyA"), 5);
    QCOMPARE(counted("plotReplyB"), 5);
    // The first reading has no time since another.
    QCOMPARE(counted("plotBetween"), 4);

    // "5 min" looks back five minutes on every plot.
    auto *span = plots()->findChild<QComboBox *>(QStringLiteral("cbPlotSpan"));
    QCOMPARE(span->currentText(), QStringLiteral("30 s"));
    // findText gives -1 for a text that is not in the list, which would select nothing and fail
    // the check on 300 s below.
    span->setCurrentIndex(span->findText(QStringLiteral("5 min")));
    // The precision run's errors follow the run, not the span.
    const QList<TPlotWidget *> all = plots()->findChildren<TPlotWidget *>();
    // x, y, the two reply times, the time between readings and the errors. Adding a plot to the
    // window means changing this number.
    QCOMPARE(all.size(), 6);
    for (const TPlotWidget *plot : all) {
        if (plot != plots()->errorPlot())
            QCOMPARE(plot->windowSeconds(), 300.0);
    }

    // Closed, it hides; opened again, it shows the same history.
    plots()->close();
    QVERIFY(!plots()->isVisible());
    // Taken while the window is closed, it must still reach the history: six readings then give
    // five intervals.
    QVERIFY(m_window->readOnce());
    QVERIFY(openPlots());
    QCOMPARE(counted("plotBetween"), 5);
}

TPrecisionPanel *TestPlots::openPrecision()
{
    if (!m_window->chooseFromField("actPrecision"))
        return nullptr;
    auto *panel = form()->findChild<TPrecisionPanel *>();
    return panel && panel->isVisible() ? panel : nullptr;
}

// Follows the errors' plot through a precision run: hidden before it, counting with it, emptied by
// a restart, caught up after a close and gone with the panel.
void TestPlots::errorHistogramFollowsTheRun()
{
    QVERIFY(startWindow());
    // Whole steps either way: positions that spread about their mean.
    m_beacons->setNoise(1, 11);
    QVERIFY(openPlots());
    // Kept through the close and reopening further down, which relies on the plots window being
    // hidden and not destroyed.
    TErrorPlot *errors = plots()->errorPlot();
    QCOMPARE(errors->title(), QStringLiteral("Écarts à la moyenne (mm)"));
    // No measurement, no plot of it, and x(t) as wide as the window.
    QVERIFY(!errors->isVisible());
    QVERIFY(m_window->readOnce());
    QVERIFY(!errors->isVisible());
    auto *timeX = plots()->findChild<QWidget *>(QStringLiteral("plotX"));
    // Wider than nine tenths of the window means that x(t) has its row to itself; with the errors'
    // plot beside it, it no longer does.
    const auto widthTaken = [&] { return timeX->width() > plots()->width() * 9 / 10; };
    // The layout is redone from the event loop, so the width is waited for and not read at once.
    QTRY_VERIFY(widthTaken());

    TPrecisionPanel *panel = openPrecision();
    QVERIFY(panel);
    QVERIFY(errors->isVisible());
    QTRY_VERIFY(!widthTaken());
    // The reading taken before the panel opened is not part of the run, so there is nothing to
    // show yet.
    QVERIFY(!errors->histogram());
    for (int reading = 0; reading < 12; ++reading)
        QVERIFY(m_window->readOnce());
    // Twelve, not thirteen: the run starts with the panel.
    QCOMPARE(panel->summary().count, 12);
    QVERIFY(errors->histogram());
    QCOMPARE(errors->histogram()->count, 12);
    // The run's own positions, each in the bin of its distance.
    std::vector<QPointF> positions;
    for (const PrecisionReading &reading : panel->readings())
        positions.emplace_back(reading.xMm, reading.yMm);
    const THistogram &bins = errors->histogram()->bins;
    // Built on the plot's own limits, so this compares the counts alone; the choice of the range
    // is what errorBins tests.
    THistogram expected(bins.low(), bins.high(), bins.binCount());
    for (const double distance : distancesFromMean(positions))
        expected.add(distance);
    // Were the twelve in a single bin, matching counts would say little about distances.
    QVERIFY(expected.largestCount() < 12);
    for (int bin = 0; bin < bins.binCount(); ++bin)
        QCOMPARE(bins.count(bin), expected.count(bin));
    QCOMPARE(bins.above(), expected.above());
    // The curve of the spread the panel predicts.
    QVERIFY(!errors->histogram()->expected.empty());
    QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("lblExpected"))
                 ->text()
                 .endsWith(QStringLiteral("—")));

    // A restart empties it; one reading predicts nothing yet.
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnRestart")),
                      Qt::LeftButton);
    // Emptied at once by the click, without waiting for another reading.
    QVERIFY(!errors->histogram());
    QVERIFY(m_window->readOnce());
    QCOMPARE(errors->histogram()->count, 1);
    QVERIFY(errors->histogram()->expected.empty());

    // Hidden, the window catches up when it opens again.
    plots()->close();
    // Counted by the panel while the plots window is closed; the next opening has to show it.
    QVERIFY(m_window->readOnce());
    QVERIFY(openPlots());
    QCOMPARE(errors->histogram()->count, 2);

    // The measurement ends with its panel, and the plot goes with it.
    panel->close();
    QTRY_VERIFY(!errors->isVisible());
    QVERIFY(!errors->histogram());
    QTRY_VERIFY(widthTaken());
    // With the panel closed, a further reading must not bring the plot back.
    QVERIFY(m_window->readOnce());
    QVERIFY(!errors->isVisible());
}

// The file's extension chooses the format. The last two rows are to be refused, for a path that
// cannot be created and for an extension that is not handled.
void TestPlots::plotSaved_data()
{
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("file");

    QTest::newRow("x(t) as SVG") << "plotX"
                                 << "x.svg";
    QTest::newRow("x(t) as PNG") << "plotX"
                                 << "x.png";
    // The capitals check that the extension is recognised whatever its case.
    QTest::newRow("reply times as PNG") << "plotReplyA"
                                        << "a.PNG";
    QTest::newRow("time between readings as SVG") << "plotBetween"
                                                  << "between.svg";
    QTest::newRow("errors from the mean as SVG") << "plotErrors"
                                                 << "errors.svg";
    QTest::newRow("errors from the mean as PNG") << "plotErrors"
                                                 << "errors.png";
    // Under a regular file no one, not even root, can make a file.
    QTest::newRow("refused") << "plotY"
                             << "not-a-folder/y.png";
    QTest::newRow("neither PNG nor SVG") << "plotY"
                                         << "y.jpg";
}

void TestPlots::plotSaved()
{
    QFETCH(QString, plot);
    QFETCH(QString, file);

    QVERIFY(startWindow());
    // Comes after startWindow, which makes m_dir. It is a plain file where the refused row's path
    // needs a folder.
    QFile blocker(m_dir->filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The errors' plot shows while the precision panel is open.
    if (plot == QStringLiteral("plotErrors"))
        QVERIFY(openPrecision());
    // Three readings leave every plot with something to draw, including two intervals between
    // readings.
    for (int reading = 0; reading < 3; ++reading)
        QVERIFY(m_window->readOnce());
    QVERIFY(openPlots());
    // Searched by object name through the base class, which lets one test serve each type of plot.
    auto *widget = plots()->findChild<TPlotWidget *>(plot);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());

    const QString path = m_dir->filePath(file);
    const QStringList items = pickFromContextMenu(widget, widget->rect().center(), SaveText);
    QCOMPARE(items, QStringList{SaveText});
    QVERIFY(answerFileDialog(QStringLiteral("PlotImageDialog"), path));

    // Case matters here and not for PNG, which is enough for the names in the rows.
    const bool svg = file.endsWith(QStringLiteral(".svg"));
    const bool png = file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    // The two refusals share their checks: one box naming the path, and no file made.
    if (file.startsWith(QStringLiteral("not-a-folder")) || (!svg && !png)) {
        QTRY_COMPARE(boxes->boxes().size(), 1);
        const QString text = boxes->boxes().at(0).text;
        QVERIFY2(text.contains(path), qPrintable(text));
        // The box's opening words tell the two apart: a PNG that could not be written, or a format
        // that is not offered.
        QVERIFY2(text.startsWith(svg || png ? QStringLiteral("Impossible d'enregistrer le tracé")
                                            : QStringLiteral("Le fichier")),
                 qPrintable(text));
        QVERIFY(!QFile::exists(path));
        // Nothing left beside the file that was asked for.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("not-a-folder")});
        return;
    }
    // Waited for, as the save may finish only after the dialog has been answered.
    QTRY_VERIFY(QFile::exists(path));
    QVERIFY(boxes->boxes().isEmpty());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    if (svg) {
        QVERIFY(bytes.startsWith("<?xml"));
        QVERIFY(bytes.contains("<svg"));
        // The title is text inside XML, so its special characters are escaped before it is
        // searched for, and it is compared as UTF-8.
        QVERIFY(bytes.contains(widget->title().toHtmlEscaped().toUtf8()));
        QXmlStreamReader xml(bytes);
        // Reading also stops at an error, so it is hasError after the loop that tells a
        // well-formed file from a broken one.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    } else {
        QImage image;
        // Naming the format makes the load fail for a file that has the extension but other
        // contents.
        QVERIFY(image.loadFromData(bytes, "PNG"));
        QCOMPARE(image.size(), widget->size());
    }
}

// Makes the QApplication that the widgets need and runs the slots. The class is declared in a
// .cpp, so its moc output has to be included below.
QTEST_MAIN(TestPlots)
#include "tst_plots.moc"
