// SPDX-License-Identifier: MIT
// The survey's core: the accuracy figures over known test points (worked
// out by hand here), the spread the geometry predicts against the one
// measured, the grid of test points and the points file, and the survey
// saved to a file and read back.
#include "base/errors.h"
#include "positioning/tableposes.h"
#include "survey/survey.h"
#include "survey/surveyfile.h"
#include "survey/surveyloader.h"
#include "survey/surveymodel.h"
#include "survey/surveypoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using Points = std::vector<QPointF>;
using Lengths = std::vector<double>;
using Readings = std::vector<TSurveyReading>;
using Told = std::optional<double>;
// These registrations let the types travel as columns of a test table through addColumn() and
// QFETCH(). The macro has to stand at global scope and ahead of its first use, so a new column
// type is added here and not inside the unnamed namespace below.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(Lengths)
Q_DECLARE_METATYPE(Readings)
Q_DECLARE_METATYPE(TTablePoses)
Q_DECLARE_METATYPE(TCovariance)
Q_DECLARE_METATYPE(Told)
Q_DECLARE_METATYPE(TSavedSurvey)

namespace {

constexpr double Pi = 3.14159265358979323846;
// -2 ln 0.05: the squared radius of the 95 % ellipse of a normal spread.
const double Chi95 = 5.991464547107979;
// Stands for a figure or coordinate that is no number. Comparisons with it are false, so near()
// never accepts it, not even against itself.
const double Nan = std::numeric_limits<double>::quiet_NaN();

// The tolerance is relative for large values and absolute below 1. For an expected 1500 a
// difference of 1.5e-6 passes, for an expected 0 only 1e-9, so a zero can still be compared. The
// scale comes from the expected value, which means that swapping the arguments can change a
// borderline answer.
bool near(double actual, double expected, double tolerance = 1e-9)
{
    return std::abs(actual - expected) <= tolerance * std::max(1.0, std::abs(expected));
}

bool near(QPointF actual, QPointF expected)
{
    return near(actual.x(), expected.x()) && near(actual.y(), expected.y());
}

// A figure left out is never near anything.
template <typename T>
bool near(const std::optional<T> &actual, T expected)
{
    return actual && near(*actual, expected);
}

// A bare covariance converts to the optional, so this one overload takes both forms. It also wins
// over the template above for an optional covariance, because a plain function is preferred where
// both match equally well.
bool near(const std::optional<TCovariance> &actual, const TCovariance &expected)
{
    return actual && near(actual->xx, expected.xx) && near(actual->yy, expected.yy) &&
           near(actual->xy, expected.xy);
}

// Seventeen significant digits tell any two different doubles apart, so a failure message never
// shows two equal-looking numbers as unequal.
QString text(double value)
{
    return QString::number(value, 'g', 17);
}

QString text(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(text(p.x()), text(p.y()));
}

QString text(const TCovariance &c)
{
    return QStringLiteral("xx %1, yy %2, xy %3").arg(text(c.xx), text(c.yy), text(c.xy));
}

// Has to stay below the overloads it calls. For a double there is no argument-dependent lookup, so
// the template finds only the text() functions declared before it; the near() template depends on
// the same order.
template <typename T>
QString text(const std::optional<T> &value)
{
    return value ? text(*value) : QStringLiteral("nothing");
}

// Doubles, points and covariances, each bare or as a figure that may be
// left out.
#define COMPARE_NEAR(actual, expected)                                                             \
    QVERIFY2(near((actual), (expected)),                                                           \
             qPrintable(text(actual) + QStringLiteral(" != ") + text(expected)))

// A reading that gave a position, with the reply times of A and B in that order. A time left out
// means that the beacon gave none, which is different from a time of 0.
TSurveyReading placed(double x, double y, std::optional<double> msA = std::nullopt,
                      std::optional<double> msB = std::nullopt)
{
    return {QPointF(x, y), {msA, msB}};
}

// A reading that gave no position. It still counts as asked, and the times it carries still enter
// the mean reply times, which is why they can be given here.
TSurveyReading failed(std::optional<double> msA = std::nullopt,
                      std::optional<double> msB = std::nullopt)
{
    return {std::nullopt, {msA, msB}};
}

// Leaves the two angle noises at the defaults of the geometry, so a spread ratio computed with it
// is measured against that default noise. A test that wants another noise sets sdStepsA and
// sdStepsB afterwards.
TSurveyGeometry nominalGeometry()
{
    TSurveyGeometry geometry;
    geometry.poses = nominalPoses(3000);
    return geometry;
}

// Beacons a few centimetres outside the table's corners, turned by a few
// steps, as on a real table.
TTablePoses displacedPoses()
{
    // The beacons get turns of different size and sign and stand off both axes, so exchanged
    // beacons or a dropped offset change the angles instead of passing unnoticed.
    TTablePoses poses;
    poses.a = {-40.0, -40.0, 2.0};
    poses.b = {3040.0, -40.0, -3.0};
    return poses;
}

// The bearings written out again, as the beacons count them, so that a
// convention turned the wrong way under test shows instead of cancelling
// out between the fixture and the prediction.
double stepsA(const TBeaconPose &a, QPointF point)
{
    // A turn is 800 steps, a quarter turn 200, counted from +x towards +y. With A at (-40, -40)
    // and an offset of 2 steps, the point (960, 960) lies at 45 degrees and reads 100 + 2 = 102.
    return std::atan2(point.y() - a.yMm, point.x() - a.xMm) * 400.0 / Pi + a.offsetSteps;
}

double stepsB(const TBeaconPose &b, QPointF point)
{
    // The x difference is reversed, because B counts its angle from the direction of -x, back
    // along the edge towards A. With B at (3040, -40) and an offset of -3 steps, the point (2040,
    // 960) reads 100 - 3 = 97.
    return std::atan2(point.y() - b.yMm, b.xMm - point.x()) * 400.0 / Pi + b.offsetSteps;
}

// The figures a survey model keeps for `points`, measured one after the
// other as the window measures them, each taking its readings.
TSurveyFigures figuresOf(const std::vector<TSurveyPoint> &points, const TSurveyGeometry &geometry)
{
    // Going through the model, and not through a formula of the test, means that the figures come
    // out of the same running update that a live survey uses.
    TSurveyModel model;
    model.setGeometry(geometry);
    std::vector<QPointF> truths;
    for (const TSurveyPoint &point : points)
        truths.push_back(point.trueMm);
    // All the points are set before the first one is measured, so one that is never read still has
    // its place in the figures. handComputedSurvey() counts on it for its fourth point.
    model.setPoints(truths);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TSurveyPoint &point = points[i];
        // The count announced is exactly the number of readings that follow. With fewer, the point
        // would still be waiting when the next one begins; with more, the surplus would have no
        // point to go to. A point never read announces 0.
        model.measurePoint(int(i), point.trueMm, int(point.readings.size()));
        for (const TSurveyReading &reading : point.readings)
            model.take(reading);
    }
    // Returned by value, as the model ends with this function.
    return model.figures();
}

TSurveyPointFigures pointFiguresOf(const TSurveyPoint &point, const TSurveyGeometry &geometry)
{
    // One point goes in, so front() exists. The result is copied out before the temporary figures
    // it belongs to are gone, which is why this must not return a reference.
    return figuresOf({point}, geometry).points.front();
}

// Where two sets of figures differ beyond rounding; empty when they agree.
QString differenceOf(const TSurveyFigures &a, const TSurveyFigures &b)
{
    // Presence is compared before value: two absent figures agree, one absent and one present do
    // not, and the dereference is reached only when both are there.
    const auto sameValue = [](const std::optional<double> &x, const std::optional<double> &y) {
        return x.has_value() == y.has_value() && (!x || near(*x, *y));
    };
    const auto samePoint = [&](const std::optional<QPointF> &x, const std::optional<QPointF> &y) {
        return x.has_value() == y.has_value() && (!x || near(*x, *y));
    };
    const auto sameCovariance = [&](const std::optional<TCovariance> &x,
                                    const std::optional<TCovariance> &y) {
        return x.has_value() == y.has_value() || (x && near(x, *y));
    };
    // The counts come first because the loop further down walks both lists of points with one
    // index and relies on their being equally long. The message quotes the counts of the first
    // argument only.
    if (a.pointCount != b.pointCount || a.asked != b.asked || a.placed != b.placed)
        return QStringLiteral("%1 points, %2 asked, %3 placed")
            .arg(a.pointCount)
            .arg(a.asked)
            .arg(a.placed);
    // Each entry is worked out before the loop looks at it, and the first one that disagrees gives
    // its name to the message. Later differences stay unsaid until that one is settled.
    const std::pair<const char *, bool> table[] = {
        {"availability", sameValue(a.availability, b.availability)},
        {"mean error", samePoint(a.meanErrorMm, b.meanErrorMm)},
        {"error covariance", sameCovariance(a.errorCovarianceMm2, b.errorCovarianceMm2)},
        {"RMS", sameValue(a.rmsErrorMm, b.rmsErrorMm)},
        {"CEP", sameValue(a.cepMm, b.cepMm)},
        {"CE95", sameValue(a.ce95Mm, b.ce95Mm)},
        {"reply A", sameValue(a.meanReplyMsA, b.meanReplyMsA)},
        {"reply B", sameValue(a.meanReplyMsB, b.meanReplyMsB)},
    };
    for (const auto &[name, same] : table) {
        if (!same)
            return QString::fromLatin1(name);
    }
    // Point figures are looked at only after the table's figures agree, so a message naming a
    // point means that the table's entries above raised no difference.
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        const TSurveyPointFigures &p = a.points[i];
        const TSurveyPointFigures &q = b.points[i];
        if (p.asked != q.asked || p.placed != q.placed || !near(p.trueMm, q.trueMm) ||
            !samePoint(p.meanMm, q.meanMm) || !sameValue(p.rmsErrorMm, q.rmsErrorMm) ||
            !sameCovariance(p.covarianceMm2, q.covarianceMm2) ||
            !sameValue(p.spreadRatio, q.spreadRatio))
            return QStringLiteral("point %1").arg(i);
    }
    return QString();
}

// Only EAppError is caught; any other exception passes on and fails the test by itself. When the
// call raises nothing a fixed text comes back, so comparing it with an expected message fails with
// a readable reason.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EAppError &e) {
        return e.message();
    }
    return QStringLiteral("(nothing raised)");
}

// The tail of the message for a refused line of points. The tests compare whole messages, so a
// change of wording in the program has to be made here as well.
const QString PointHint =
    QStringLiteral(" — deux nombres attendus, x_mm,y_mm, avec un point pour les décimales");
const QString HeaderHint = QStringLiteral(" — la première ligne doit être x_mm,y_mm");

} // namespace

// The class holds no data: each slot builds its own models and temporary files, so one can be run
// alone or moved without touching the others. A slot ending in _data fills the table for the slot
// of the same name, so the two must be renamed together.
class TestSurvey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The figures.
    void handComputedSurvey();
    void circularErrors_data();
    void circularErrors();
    void figuresNeedReadings_data();
    void figuresNeedReadings();
    void noPointNoFigure();
    void ellipseOfAKnownCovariance_data();
    void ellipseOfAKnownCovariance();
    void spreadAgainstTheGeometry_data();
    void spreadAgainstTheGeometry();
    void noPredictionNoRatio_data();
    void noPredictionNoRatio();

    // The model that keeps them as readings come.
    void remeasuredAsIfFresh_data();
    void remeasuredAsIfFresh();
    void collectingPointByPoint();

    // The test points.
    void grid_data();
    void grid();
    void gridRefused_data();
    void gridRefused();
    void pointsFile_data();
    void pointsFile();
    void pointsFileRefused_data();
    void pointsFileRefused();

    // The survey saved and opened again.
    void savedSurveyRoundTrip_data();
    void savedSurveyRoundTrip();
    void savedSurveyOfAnotherWriter();
    void savedSurveyRefused_data();
    void savedSurveyRefused();
    void tooManyReadingsToSave();
    void unreadableNumbersSavedAsNone();
    void readOnItsOwnThread();
};

// Four points: two with some readings failed, one with every reading failed
// and one never read. Errors of the placed readings, position less truth:
// (3, 4), (-6, -8), (0, 0) at the first point, (5, 12), (-8, 6) at the
// second; their lengths 5, 10, 0, 13, 10.
void TestSurvey::handComputedSurvey()
{
    // The readings differ in what they lack: a position, both times, or one time of the two. That
    // way a mean that divides by the wrong count, say all readings instead of those with a time
    // from A, gives a different number.
    const std::vector<TSurveyPoint> survey{
        {{500, 500},
         {placed(503, 504, 10, 20), placed(494, 492, 12, 22), failed(14), placed(500, 500)}},
        {{1500, 1000},
         {placed(1505, 1012, 16, 24), failed(), failed(std::nullopt, 30),
          placed(1492, 1006, 12, 28)}},
        {{2500, 1500}, {failed(), failed()}},
        {{1000, 2000}, {}},
    };
    const TSurveyFigures figures = figuresOf(survey, nominalGeometry());

    QCOMPARE(figures.pointCount, 4);
    QCOMPARE(figures.asked, 10);
    QCOMPARE(figures.placed, 5);
    // Five placed of 4 + 4 + 2 + 0 = 10 asked. The point never read adds nothing to either count,
    // so it does not lower the availability.
    COMPARE_NEAR(figures.availability, 0.5);
    // Sum of the errors (-6, 14) over 5.
    COMPARE_NEAR(figures.meanErrorMm, QPointF(-1.2, 2.8));
    // Deviations from the mean error: squares 126.8 and 220.8, products
    // 88.8, over n - 1 = 4.
    COMPARE_NEAR(figures.errorCovarianceMm2, (TCovariance{31.7, 55.2, 22.2}));
    // The root of 394 / 5, about 8.88 mm. It is taken about the true positions and divided by n,
    // unlike the covariance above, which is taken about the mean error and divided by n - 1.
    COMPARE_NEAR(figures.rmsErrorMm, std::sqrt((25.0 + 100.0 + 0.0 + 169.0 + 100.0) / 5.0));
    // Lengths in order 0, 5, 10, 10, 13: the 3rd and the 5th.
    COMPARE_NEAR(figures.cepMm, 10.0);
    // 95 % of five errors is 4.75, rounded up to the 5th, so with so few readings CE95 is simply
    // the largest error.
    COMPARE_NEAR(figures.ce95Mm, 13.0);
    // Every time a beacon gave, failed readings too: A 10, 12, 14, 16, 12;
    // B 20, 22, 24, 30, 28.
    COMPARE_NEAR(figures.meanReplyMsA, 12.8);
    // B's times add up to 124 over 5 readings. One of them, 30 ms, comes from a reading that
    // failed and has no time from A, so each beacon needs its own count.
    COMPARE_NEAR(figures.meanReplyMsB, 24.8);

    // One entry for each point set, in the order they were set, with or without readings.
    QCOMPARE(figures.points.size(), size_t(4));
    const TSurveyPointFigures &first = figures.points[0];
    COMPARE_NEAR(first.trueMm, QPointF(500, 500));
    QCOMPARE(first.asked, 4);
    QCOMPARE(first.placed, 3);
    COMPARE_NEAR(first.availability, 0.75);
    // The x values 503, 494 and 500 add up to 1497, a mean of 499. The failed reading is left out
    // of the division: three positions, not four readings.
    COMPARE_NEAR(first.meanMm, QPointF(499.0, 1496.0 / 3.0));
    COMPARE_NEAR(first.biasMm, QPointF(-1.0, -4.0 / 3.0));
    // The squared lengths 25, 100 and 0 over the three placed readings.
    COMPARE_NEAR(first.rmsErrorMm, std::sqrt(125.0 / 3.0));
    // Order of the braces is xx, yy, xy. The x deviations from the mean are 4, -5 and 1, so xx =
    // 42 / 2 = 21. The outer parentheses keep the macro from splitting its argument at the commas
    // inside the braces.
    COMPARE_NEAR(first.covarianceMm2, (TCovariance{21.0, 112.0 / 3.0, 28.0}));
    COMPARE_NEAR(first.sdMm, QPointF(std::sqrt(21.0), std::sqrt(112.0 / 3.0)));
    // Only their presence is asked here. Their values have their own tests,
    // ellipseOfAKnownCovariance() and spreadAgainstTheGeometry(), where the input is chosen so
    // that the answer is known.
    QVERIFY(first.ellipse95);
    QVERIFY(first.spreadRatio);

    const TSurveyPointFigures &second = figures.points[1];
    QCOMPARE(second.asked, 4);
    QCOMPARE(second.placed, 2);
    COMPARE_NEAR(second.availability, 0.5);
    COMPARE_NEAR(second.meanMm, QPointF(1498.5, 1009.0));
    COMPARE_NEAR(second.biasMm, QPointF(-1.5, 9.0));
    COMPARE_NEAR(second.rmsErrorMm, std::sqrt((169.0 + 100.0) / 2.0));
    // With two readings the deviations are equal and opposite, 6.5 and 3 mm either side of the
    // mean. The divisor n - 1 is 1, so xx = 2 × 42.25 = 84.5, yy = 2 × 9 = 18 and xy = 2 × 19.5 =
    // 39.
    COMPARE_NEAR(second.covarianceMm2, (TCovariance{84.5, 18.0, 39.0}));

    const TSurveyPointFigures &allFailed = figures.points[2];
    QCOMPARE(allFailed.asked, 2);
    QCOMPARE(allFailed.placed, 0);
    // Asked twice and never placed is an availability of 0, a real figure. The point below, never
    // asked, has no availability at all; the two must not be confused.
    COMPARE_NEAR(allFailed.availability, 0.0);
    QVERIFY(!allFailed.meanMm && !allFailed.rmsErrorMm && !allFailed.sdMm);

    const TSurveyPointFigures &neverRead = figures.points[3];
    COMPARE_NEAR(neverRead.trueMm, QPointF(1000, 2000));
    QCOMPARE(neverRead.asked, 0);
    QVERIFY(!neverRead.availability);
}

// CEP and CE95 by their definition, the smallest radius holding 50 % and
// 95 % of the errors: the k-th smallest length, k = ceil(p n / 100), never
// a value between two readings. The lengths are laid in turning directions:
// only their lengths may count.
void TestSurvey::circularErrors_data()
{
    QTest::addColumn<Lengths>("lengths");
    QTest::addColumn<double>("cep");
    QTest::addColumn<double>("ce95");

    Lengths twenty;
    Lengths twentyOne;
    Lengths hundred;
    // One pass fills the three lists: twenty gets 1 to 20, twentyOne 1 to 21, and hundred each
    // whole number from 1 to 100 once, in a mixed order. Each length is then equal to its own
    // rank, so the expected values can be read straight off k.
    for (int i = 1; i <= 100; ++i) {
        if (i <= 20)
            twenty.push_back(i);
        if (i <= 21)
            twentyOne.push_back(i);
        // Out of order: 37 and 100 share no factor.
        hundred.push_back((i * 37) % 100 + 1);
    }
    // Longest first, so a figure picked by position in the input and not by size would come out
    // wrong.
    std::reverse(twenty.begin(), twenty.end());

    QTest::newRow("one error") << Lengths{7} << 7.0 << 7.0;
    QTest::newRow("two errors") << Lengths{4, 3} << 3.0 << 4.0;
    QTest::newRow("five, with a tie and a zero") << Lengths{10, 5, 0, 13, 10} << 10.0 << 13.0;
    // Half of six is the 3rd length, 3, where an averaged median would say 3.5. For 95 %, 5.7
    // rounds up to the 6th.
    QTest::newRow("six: no median between two") << Lengths{6, 1, 5, 2, 4, 3} << 3.0 << 6.0;
    // 95 × 20 / 100 is exactly 19. A rank computed in floating point that lands a hair above 19
    // and is then rounded up would pick the 20th, and this row would show it.
    QTest::newRow("twenty: 95 % is the 19th") << twenty << 10.0 << 19.0;
    // 10.5 and 19.95 both round up, to 11 and 20; rounding to nearest would agree here, but
    // cutting off would give 10 and 19.
    QTest::newRow("twenty-one: the 11th and the 20th") << twentyOne << 11.0 << 20.0;
    QTest::newRow("a hundred") << hundred << 50.0 << 95.0;
}

void TestSurvey::circularErrors()
{
    QFETCH(Lengths, lengths);
    QFETCH(double, cep);
    QFETCH(double, ce95);

    const QPointF truth(1500, 1000);
    TSurveyPoint point{truth, {}};
    for (size_t i = 0; i < lengths.size(); ++i) {
        // Each reading turns 2.4 radians on from the one before, about 137.5 degrees. The errors
        // therefore point in different directions, and a figure that used x or y alone would not
        // give the expected length.
        const double direction = double(i) * 2.4;
        point.readings.push_back(
            {truth + lengths[i] * QPointF(std::cos(direction), std::sin(direction)), {}});
    }
    const TSurveyFigures figures = figuresOf({point}, nominalGeometry());
    COMPARE_NEAR(figures.cepMm, cep);
    COMPARE_NEAR(figures.ce95Mm, ce95);
}

// Which figures one point's readings give: a position from one placed
// reading on, a spread from two, availability from one request; a position
// that is no number counts as none.
void TestSurvey::figuresNeedReadings_data()
{
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<int>("placedCount");
    QTest::addColumn<bool>("hasAvailability");
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<bool>("hasSpread");

    QTest::newRow("never read") << Readings{} << 0 << false << false << false;
    // The reply time of 2000 ms must not make this reading look placed: only a position does that.
    QTest::newRow("every reading failed")
        << Readings{failed(), failed(2000)} << 0 << true << false << false;
    // One position gives a mean, a bias and an RMS error, but a sample covariance would divide by
    // n - 1 = 0, so the spread and all that follows from it have to be absent.
    QTest::newRow("one placed") << Readings{failed(), placed(1503, 996)} << 1 << true << true
                                << false;
    // Three of the four positions have a coordinate that is not finite, one in x, one in y and one
    // infinite. They count as asked but not as placed, so a single valid reading is left and there
    // is no spread yet.
    QTest::newRow("a position that is no number")
        << Readings{placed(Nan, 1000), placed(1500, Nan), placed(1503, 996),
                    placed(std::numeric_limits<double>::infinity(), 1000)}
        << 1 << true << true << false;
    QTest::newRow("two placed") << Readings{placed(1503, 996), placed(1497, 1001)} << 2 << true
                                << true << true;
    // Two equal positions have a spread of zero, which is still a spread. The ellipse and the
    // ratio must be present, and finite even with a covariance of nothing but zeros.
    QTest::newRow("two alike") << Readings{placed(1503, 996), placed(1503, 996)} << 2 << true
                               << true << true;
}

void TestSurvey::figuresNeedReadings()
{
    QFETCH(Readings, readings);
    QFETCH(int, placedCount);
    QFETCH(bool, hasAvailability);
    QFETCH(bool, hasPosition);
    QFETCH(bool, hasSpread);

    const TSurveyFigures figures = figuresOf({{QPointF(1500, 1000), readings}}, nominalGeometry());
    const TSurveyPointFigures &point = figures.points.front();
    QCOMPARE(point.asked, int(readings.size()));
    QCOMPARE(point.placed, placedCount);
    QCOMPARE(figures.placed, placedCount);

    // With a single point in the survey, the point's figures and the table's must appear and
    // disappear together, so one expected flag serves for both.
    QCOMPARE(point.availability.has_value(), hasAvailability);
    QCOMPARE(figures.availability.has_value(), hasAvailability);
    QCOMPARE(point.meanMm.has_value(), hasPosition);
    QCOMPARE(point.biasMm.has_value(), hasPosition);
    QCOMPARE(point.rmsErrorMm.has_value(), hasPosition);
    QCOMPARE(figures.meanErrorMm.has_value(), hasPosition);
    QCOMPARE(figures.rmsErrorMm.has_value(), hasPosition);
    QCOMPARE(figures.cepMm.has_value(), hasPosition);
    QCOMPARE(figures.ce95Mm.has_value(), hasPosition);
    QCOMPARE(point.sdMm.has_value(), hasSpread);
    QCOMPARE(point.covarianceMm2.has_value(), hasSpread);
    QCOMPARE(point.ellipse95.has_value(), hasSpread);
    QCOMPARE(point.spreadRatio.has_value(), hasSpread);
    // The table's covariance needs two placed readings just as the point's own does.
    QCOMPARE(figures.errorCovarianceMm2.has_value(), hasSpread);

    // Whatever is there is a number.
    const std::vector<std::optional<double>> values{
        point.availability, point.rmsErrorMm, point.spreadRatio,    figures.rmsErrorMm,
        figures.cepMm,      figures.ce95Mm,   figures.meanReplyMsA, figures.availability};
    for (const std::optional<double> &value : values)
        QVERIFY(!value || std::isfinite(*value));
    if (point.meanMm)
        QVERIFY(std::isfinite(point.meanMm->x()) && std::isfinite(point.meanMm->y()));
    // The angle deserves its check because a covariance of all zeros has no long axis, and a
    // division there would give no number.
    if (point.ellipse95)
        QVERIFY(std::isfinite(point.ellipse95->semiMajorMm) &&
                std::isfinite(point.ellipse95->semiMinorMm) &&
                std::isfinite(point.ellipse95->angleDeg));
}

void TestSurvey::noPointNoFigure()
{
    // A model given no points must answer with absent figures and not fail. Availability in
    // particular would otherwise be 0 / 0.
    const TSurveyFigures figures = figuresOf({}, nominalGeometry());
    QCOMPARE(figures.pointCount, 0);
    QCOMPARE(figures.asked, 0);
    QVERIFY(figures.points.empty());
    QVERIFY(!figures.availability && !figures.meanErrorMm && !figures.errorCovarianceMm2 &&
            !figures.rmsErrorMm && !figures.cepMm && !figures.ce95Mm && !figures.meanReplyMsA &&
            !figures.meanReplyMsB);
}

// Readings laid out so that their sample covariance is known: for offsets
// ±u and ±v from the mean, xx = 2 (ux² + vx²) / 3 and so on. The 95 %
// ellipse's half-axes are sqrt(5,991 λ) for the covariance's eigenvalues λ,
// the long one turned from +x towards +y.
void TestSurvey::ellipseOfAKnownCovariance_data()
{
    QTest::addColumn<QPointF>("u");
    QTest::addColumn<QPointF>("v");
    QTest::addColumn<TCovariance>("covariance");
    // The two eigenvalues of the covariance, in mm². The test turns them into half-axes itself, so
    // the rows stay free of the 95 % factor.
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("smallest");
    QTest::addColumn<double>("angleDeg");

    // From offsets (3, 0) and (0, 1): xx = 2 × 9 / 3 = 6 and yy = 2 / 3. With no xy term the
    // eigenvalues are those same two numbers, and the long half-axis is sqrt(5.991 × 6), about 6.0
    // mm.
    QTest::newRow("along x") << QPointF(3, 0) << QPointF(0, 1) << TCovariance{6, 2.0 / 3.0, 0}
                             << 6.0 << 2.0 / 3.0 << 0.0;
    // The same shape turned upright. Its long axis is expected at 90 and not at -90, although both
    // describe the same line.
    QTest::newRow("along y") << QPointF(1, 0) << QPointF(0, 3) << TCovariance{2.0 / 3.0, 6, 0}
                             << 6.0 << 2.0 / 3.0 << 90.0;
    // With xx equal to yy the axes lie on the diagonals, and the eigenvalues are 10 / 3 plus and
    // minus xy = 2. The sign of xy alone decides between 45 here and -45 in the next row.
    QTest::newRow("towards the field")
        << QPointF(2, 2) << QPointF(1, -1) << TCovariance{10.0 / 3.0, 10.0 / 3.0, 2} << 16.0 / 3.0
        << 4.0 / 3.0 << 45.0;
    QTest::newRow("away from it") << QPointF(1, 1) << QPointF(2, -2)
                                  << TCovariance{10.0 / 3.0, 10.0 / 3.0, -2} << 16.0 / 3.0
                                  << 4.0 / 3.0 << -45.0;
    // xx = 2 (9 + 1) / 3, yy = 2 (1 + 4) / 3, xy = 2 (3 - 2) / 3: the roots
    // of λ² - 10 λ + 196 / 9 are 5 ± sqrt(29) / 3, and the long axis's
    // direction (1, t) solves (xx - λ) + xy t = 0.
    const double largest = 5.0 + std::sqrt(29.0) / 3.0;
    // The largest root is about 6.795, so the slope is (6.795 - 6.667) / 0.667 = 0.193 and the
    // angle about 10.9 degrees. Unlike the other rows, no symmetry hides a wrong formula here.
    QTest::newRow("slightly tilted")
        << QPointF(3, 1) << QPointF(1, -2) << TCovariance{20.0 / 3.0, 10.0 / 3.0, 2.0 / 3.0}
        << largest << 5.0 - std::sqrt(29.0) / 3.0
        << std::atan((largest - 20.0 / 3.0) / (2.0 / 3.0)) * 180.0 / Pi;
    // All four readings lie along (3, 4), so nothing is left across that line: one eigenvalue is 0
    // and the other is the whole trace, 30 + 160 / 3 = 250 / 3.
    QTest::newRow("on a line") << QPointF(3, 4) << QPointF(-6, -8)
                               << TCovariance{30, 160.0 / 3.0, 40} << 250.0 / 3.0 << 0.0
                               << std::atan2(4.0, 3.0) * 180.0 / Pi;
}

void TestSurvey::ellipseOfAKnownCovariance()
{
    QFETCH(QPointF, u);
    QFETCH(QPointF, v);
    QFETCH(TCovariance, covariance);
    QFETCH(double, largest);
    QFETCH(double, smallest);
    QFETCH(double, angleDeg);

    // Far from the origin, as a point down the table is.
    const QPointF mean(2750, 1750);
    // Each offset comes with its opposite, so the mean of the readings is the true position itself
    // and the bias does not disturb the covariance.
    const TSurveyPoint point{mean,
                             {{mean + u, {}}, {mean - u, {}}, {mean + v, {}}, {mean - v, {}}}};
    const TSurveyPointFigures figures = pointFiguresOf(point, nominalGeometry());

    COMPARE_NEAR(figures.meanMm, mean);
    COMPARE_NEAR(figures.covarianceMm2, covariance);
    COMPARE_NEAR(figures.sdMm, QPointF(std::sqrt(covariance.xx), std::sqrt(covariance.yy)));
    QVERIFY(figures.ellipse95);
    // Looser than COMPARE_NEAR's 1e-9, since the half-axis has gone through an eigenvalue and a
    // root of readings that sit thousands of millimetres from the origin.
    QVERIFY(near(figures.ellipse95->semiMajorMm, std::sqrt(Chi95 * largest), 1e-7));
    // Readings on a line leave a rounding residue across it, whose root
    // shows.
    QVERIFY2(std::abs(figures.ellipse95->semiMinorMm - std::sqrt(Chi95 * smallest)) < 1e-4,
             qPrintable(text(figures.ellipse95->semiMinorMm)));
    // An absolute tolerance in degrees, as the expected angle is 0 in one row.
    QVERIFY2(std::abs(figures.ellipse95->angleDeg - angleDeg) < 1e-7,
             qPrintable(text(figures.ellipse95->angleDeg)));
}

// A point's readings scattered by angle noise of a known size, as the
// beacons would give them: each beacon's angle noise × sqrt(3 / 2) either
// side of the true bearing while the other holds, four readings whose
// angles have a sample sd of exactly `noise` steps each and no correlation.
// Their spread then matches the geometry's prediction for that noise, and
// `scale` times the scatter about the truth reads `scale` times it.
void TestSurvey::spreadAgainstTheGeometry_data()
{
    QTest::addColumn<TTablePoses>("poses");
    QTest::addColumn<QPointF>("truth");
    QTest::addColumn<double>("noiseA");
    QTest::addColumn<double>("noiseB");
    QTest::addColumn<double>("scale");
    QTest::addColumn<Told>("toldA"); // nothing: the default
    QTest::addColumn<Told>("toldB");
    QTest::addColumn<double>("ratio");

    const TTablePoses nominal = nominalPoses(3000);
    // The noise that the geometry assumes when told nothing. Rows scattered by this much and left
    // untold therefore expect a ratio of 1.
    const double step = RoundingSdSteps;
    const Told untold;
    QTest::newRow("mid-table, a step's rounding")
        << nominal << QPointF(1500, 1000) << step << step << 1.0 << untold << untold << 1.0;
    QTest::newRow("mid-table, three times the scatter")
        << nominal << QPointF(1500, 1000) << step << step << 3.0 << untold << untold << 3.0;
    QTest::newRow("near beacon A")
        << nominal << QPointF(400, 250) << step << step << 1.0 << untold << untold << 1.0;
    QTest::newRow("far down the field, three times")
        << nominal << QPointF(2600, 2800) << step << step << 3.0 << untold << untold << 3.0;
    QTest::newRow("displaced, turned beacons")
        << displacedPoses() << QPointF(2000, 800) << step << step << 1.0 << untold << untold << 1.0;
    // Twice the scatter measured against the default noise reads 2. The next row has the same
    // readings with the noise told, and reads 1: together they show that the told value reaches
    // the prediction.
    QTest::newRow("two steps' noise against the rounding")
        << nominal << QPointF(1200, 1500) << 2 * step << 2 * step << 1.0 << untold << untold << 2.0;
    QTest::newRow("two steps' noise, told so")
        << nominal << QPointF(1200, 1500) << 2 * step << 2 * step << 1.0 << Told(2 * step)
        << Told(2 * step) << 1.0;
    // Unequal noises show whether A's and B's are exchanged on the way to the prediction, which
    // equal ones cannot.
    QTest::newRow("B noisier than A, told so") << nominal << QPointF(900, 1300) << step << 3 * step
                                               << 1.0 << Told(step) << Told(3 * step) << 1.0;
}

void TestSurvey::spreadAgainstTheGeometry()
{
    QFETCH(TTablePoses, poses);
    QFETCH(QPointF, truth);
    QFETCH(double, noiseA);
    QFETCH(double, noiseB);
    QFETCH(double, scale);
    QFETCH(Told, toldA);
    QFETCH(Told, toldB);
    QFETCH(double, ratio);

    // The angles each beacon would read with no noise at all. The scatter below is laid around
    // them in steps and only then turned into positions.
    const double a = stepsA(poses.a, truth);
    const double b = stepsB(poses.b, truth);
    // Four readings, sample variance 2 d² / 3 each: d = noise sqrt(3 / 2).
    const double dA = noiseA * std::sqrt(1.5);
    // With readings at +d, -d, 0 and 0 the sample variance is 2 d² / 3. Putting d² = 1.5 noise²
    // gives noise² exactly.
    const double dB = noiseB * std::sqrt(1.5);
    TSurveyPoint point{truth, {}};
    // One beacon moves while the other stays on its true bearing, so each product of the two
    // deviations is 0 and the angles are uncorrelated in the sample.
    for (const auto &[stepA, stepB] : std::vector<std::pair<double, double>>{
             {a + dA, b}, {a - dA, b}, {a, b + dB}, {a, b - dB}}) {
        // No position comes back where the bearings do not meet. The rows are chosen so that they
        // do, and QVERIFY stops the test before an empty value is dereferenced.
        const std::optional<QPointF> position = positionOnTable(stepA, stepB, poses);
        QVERIFY(position);
        // The offset from the truth is stretched and the truth stays put: (2, 1) mm at scale 3
        // becomes (6, 3) mm. Standard deviations grow by the same factor, which is the ratio
        // expected.
        point.readings.push_back({truth + scale * (*position - truth), {}});
    }
    TSurveyGeometry geometry;
    geometry.poses = poses;
    // Assigned only when the row tells a noise, so the other rows test the default that the
    // geometry itself carries.
    if (toldA)
        geometry.sdStepsA = *toldA;
    if (toldB)
        geometry.sdStepsB = *toldB;

    const TSurveyPointFigures figures = pointFiguresOf(point, geometry);
    QVERIFY(figures.spreadRatio);
    // The prediction is the geometry's first order; the second order of
    // half a step's turn moves the spread by some hundred-thousandths.
    QVERIFY2(std::abs(*figures.spreadRatio - ratio) < 1e-3 * ratio,
             qPrintable(QString::number(*figures.spreadRatio)));
}

// No prediction, no ratio: where the bearings run along one line, or for
// angles said to have no noise at all.
void TestSurvey::noPredictionNoRatio_data()
{
    QTest::addColumn<QPointF>("truth");
    QTest::addColumn<double>("sdSteps");

    // Seen from the edge, both bearings lie along the same line. They cross at no angle, so a
    // small error in them moves the position without limit and there is no spread to predict.
    QTest::newRow("on the edge between the beacons") << QPointF(1500, 0) << RoundingSdSteps;
    // At the beacon itself there is no direction from A to the point, hence no bearing to vary.
    QTest::newRow("on beacon A") << QPointF(0, 0) << RoundingSdSteps;
    // The place is a good one, but a predicted spread of 0 would have to serve as the divisor of
    // the ratio.
    QTest::newRow("no angle noise") << QPointF(1500, 1000) << 0.0;
}

void TestSurvey::noPredictionNoRatio()
{
    QFETCH(QPointF, truth);
    QFETCH(double, sdSteps);

    TSurveyGeometry geometry = nominalGeometry();
    geometry.sdStepsA = sdSteps;
    geometry.sdStepsB = sdSteps;
    // Two different positions give the point a measured spread. The missing ratio can then only
    // come from the missing prediction, which the check on covarianceMm2 below makes plain.
    const TSurveyPoint point{
        truth, {placed(truth.x() + 2, truth.y() + 1), placed(truth.x() - 1, truth.y())}};
    const TSurveyPointFigures figures = pointFiguresOf(point, geometry);
    QVERIFY(figures.covarianceMm2);
    QVERIFY(!figures.spreadRatio);
}

// A point measured again leaves nothing of its readings of before in the
// table's figures or its own: the same figures as a survey that only ever
// had the second readings. The first readings are laid to stand out: the
// largest errors, replies slower by far.
void TestSurvey::remeasuredAsIfFresh_data()
{
    QTest::addColumn<Readings>("before");
    QTest::addColumn<Readings>("after");

    // Errors of 100 mm in each axis and replies of 700 to 900 ms. A sum, a sorted length or a
    // largest value that kept even one of them would be far from the expected figures.
    const Readings wild{placed(1600, 1100, 900, 900), placed(1400, 900, 800), failed(700, 700)};
    QTest::newRow("wild, then close")
        << wild << Readings{placed(1501, 1000.5, 12, 13), placed(1499, 999, 11, 14)};
    // Two placed readings shrink to one, so the point's spread has to vanish and not merely
    // change.
    QTest::newRow("wild, then fewer") << wild << Readings{placed(1502, 1001, 12, 12)};
    // The point ends with no position at all while its neighbours keep theirs, so the table's
    // figures must go on from the neighbours alone.
    QTest::newRow("wild, then every reading failed") << wild << Readings{failed(), failed(10)};
    // The other way round: the largest errors arrive with the second measurement and have to enter
    // the table's ordered lengths.
    QTest::newRow("close, then wild")
        << Readings{placed(1501, 1000.5, 12, 13), placed(1499, 999, 11, 14)} << wild;
}

void TestSurvey::remeasuredAsIfFresh()
{
    QFETCH(Readings, before);
    QFETCH(Readings, after);

    // The re-measured point between two others, so that the table keeps
    // readings of both sides.
    const std::vector<TSurveyPoint> fresh{
        {{500, 500}, {placed(503, 504, 10, 20), placed(494, 492, 12, 22), failed(14)}},
        {{1500, 1000}, after},
        {{2500, 1500}, {placed(2505, 1512, 16, 24), placed(2492, 1506)}},
    };
    TSurveyModel model;
    model.setGeometry(nominalGeometry());
    model.setPoints({fresh[0].trueMm, fresh[1].trueMm, fresh[2].trueMm});
    // Uses choosePoint() and measure(), the operator's route, where figuresOf() uses
    // measurePoint(). The comparison at the end thus also holds the two routes against each other.
    const auto measure = [&model](int index, const Readings &readings) {
        model.choosePoint(index);
        model.measure(int(readings.size()));
        for (const TSurveyReading &reading : readings)
            model.take(reading);
    };
    measure(0, fresh[0].readings);
    measure(1, before);
    measure(2, fresh[2].readings);
    // By now no point is left without readings. Choosing one again must still work, and measuring
    // it starts from nothing.
    measure(1, after);

    const QString difference = differenceOf(model.figures(), figuresOf(fresh, nominalGeometry()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The new readings replace the old ones and are not added to them. The next check holds the
    // point to be counted once, however often it was measured.
    QCOMPARE(model.points()[1].readings.size(), after.size());
    QCOMPARE(model.measuredPoints(), 3);
}

// "Mesurer le point" gives the point the next readings, as many as asked,
// and moves on to the next point without readings; each reading tells the
// views of its point and of the table once, and readings while no point
// measures change nothing.
void TestSurvey::collectingPointByPoint()
{
    TSurveyModel model;
    model.setPoints({{500, 500}, {1500, 1000}, {2500, 1500}});
    QSignalSpy started(&model, &TSurveyModel::pointStarted);
    QSignalSpy pointChanged(&model, &TSurveyModel::pointChanged);
    QSignalSpy figuresChanged(&model, &TSurveyModel::figuresChanged);

    // Nothing has been started, so this reading must be dropped without a trace: no count and no
    // signal.
    model.take(placed(500, 500));
    QCOMPARE(model.figures().asked, 0);
    QCOMPARE(pointChanged.count(), 0);

    // The second point first, chosen by the operator.
    model.choosePoint(1);
    // Announces two readings. The model collects until it has taken both, the failed one included,
    // and then stops by itself.
    model.measure(2);
    QVERIFY(model.collecting());
    // Not while it takes readings.
    model.choosePoint(2);
    // The choice of the third point was refused, so the readings to come still go to the point
    // that was started.
    QCOMPARE(model.currentPoint(), 1);
    model.take(placed(1501, 1001));
    QCOMPARE(started.count(), 1);
    // The signal carries the point's index from 0, its true position and the number of readings
    // asked for, in that order.
    QCOMPARE(started.front()[0].toInt(), 1);
    QCOMPARE(started.front()[1].toPointF(), QPointF(1500, 1000));
    QCOMPARE(started.front()[2].toInt(), 2);
    model.take(failed());
    // One signal for each of the two readings. The failed one is told as well, since it changes
    // the counts and the availability.
    QCOMPARE(pointChanged.count(), 2);
    QCOMPARE(pointChanged.back()[0].toInt(), 1);
    QCOMPARE(figuresChanged.count(), 2);
    QVERIFY(!model.collecting());
    // On to the next point without readings, after this one.
    QCOMPARE(model.currentPoint(), 2);
    // No point is chosen this time: the model has already moved to the third one by itself.
    model.measure(1);
    model.take(placed(2500, 1500));
    // Then from the start.
    QCOMPARE(model.currentPoint(), 0);
    model.measure(1);
    model.take(placed(500, 500));
    // -1 says that no point is left without readings. The search passed the end of the list and
    // came round to the first point before giving up.
    QCOMPARE(model.currentPoint(), -1);
    QCOMPARE(model.figures().asked, 4);
    QCOMPARE(model.measuredPoints(), 3);
    QCOMPARE(started.count(), 3);

    // A point whose survey ended takes no more.
    model.choosePoint(0);
    // Point 0 already has a reading. Starting it again clears that one, the first take() adds its
    // own, and the one after stopCollecting() is dropped, which leaves 1. Keeping the old reading
    // would make 2.
    model.measure(3);
    model.take(placed(500, 500));
    model.stopCollecting();
    model.take(placed(500, 500));
    QCOMPARE(model.points()[0].readings.size(), std::size_t(1));
}

// The grid row by row from the beacons' edge, each row turning back on the
// one before; whatever the sizes, every point between the margins and one
// step from the one before.
void TestSurvey::grid_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("margin");
    QTest::addColumn<int>("count");
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<QPointF>("firstOfSecondRow");
    QTest::addColumn<QPointF>("last");

    // Between the margins 2500 mm hold 5 steps, so 6 columns, and 1500 mm hold 3, so 4 rows. The
    // second row starts where the first ended, at x = 2750, and an even number of rows brings the
    // last point back to the left.
    QTest::newRow("3000 × 2000, every 500 mm, 250 mm in")
        << 3000.0 << 2000.0 << 500.0 << 250.0 << 6 * 4 << QPointF(750, 250) << QPointF(2750, 750)
        << QPointF(250, 1750);
    // 13 columns and 9 rows. The number of rows is odd, so the last point is on the right.
    QTest::newRow("every 250 mm to the edges")
        << 3000.0 << 2000.0 << 250.0 << 0.0 << 13 * 9 << QPointF(250, 0) << QPointF(3000, 250)
        << QPointF(3000, 2000);
    // Across, 2800 / 400 gives 7 steps and ends at 2900. Down, 1800 / 400 is 4.5, so 4 whole steps
    // are used and the last row stands at 100 + 1600 = 1700, short of the margin at 1900.
    QTest::newRow("a step that leaves a remainder")
        << 3000.0 << 2000.0 << 400.0 << 100.0 << 8 * 5 << QPointF(500, 100) << QPointF(2900, 500)
        << QPointF(2900, 1700);
    // The empty point stands for a second row that does not exist; grid() does not look at it when
    // no point lies beyond the first row. The row below leaves its second point empty in the same
    // way.
    QTest::newRow("one row") << 3000.0 << 1000.0 << 500.0 << 500.0 << 5 << QPointF(1000, 500)
                             << QPointF() << QPointF(2500, 500);
    QTest::newRow("one point") << 1000.0 << 1000.0 << 500.0 << 500.0 << 1 << QPointF() << QPointF()
                               << QPointF(500, 500);
    // 0,3 / 0,1 is a hair under 3 in doubles: the last row still counts.
    QTest::newRow("tenths of a millimetre") << 1.0 << 0.3 << 0.1 << 0.0 << 11 * 4 << QPointF(0.1, 0)
                                            << QPointF(1.0, 0.1) << QPointF(0, 0.3);
    // 999 steps of 1 mm make exactly 1000 points. The row in gridRefused_data() with a width of
    // 1000 is one more and must be refused, so the two hold the limit from both sides.
    QTest::newRow("the most a survey takes") << 999.0 << 0.0 << 1.0 << 0.0 << MostSurveyPoints
                                             << QPointF(1, 0) << QPointF() << QPointF(999, 0);
}

void TestSurvey::grid()
{
    QFETCH(double, width);
    QFETCH(double, depth);
    QFETCH(double, step);
    QFETCH(double, margin);
    QFETCH(int, count);
    QFETCH(QPointF, second);
    QFETCH(QPointF, firstOfSecondRow);
    QFETCH(QPointF, last);

    const Points points = gridPoints(width, depth, step, margin);
    QCOMPARE(int(points.size()), count);
    COMPARE_NEAR(points.front(), QPointF(margin, margin));
    COMPARE_NEAR(points.back(), last);
    if (count > 1)
        COMPARE_NEAR(points[1], second);
    // Half a step beyond the margin separates the first row from the second with room to spare for
    // rounding in y.
    const auto rowStart = std::find_if(points.begin(), points.end(),
                                       [&](QPointF p) { return p.y() > margin + step / 2; });
    if (rowStart != points.end())
        COMPARE_NEAR(*rowStart, firstOfSecondRow);

    // Scaled to the table, so that the sums of steps may miss a margin by rounding and no more.
    const double tolerance = 1e-9 * std::max(width, depth);
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = points[i];
        QVERIFY2(p.x() >= margin - tolerance && p.x() <= width - margin + tolerance &&
                     p.y() >= margin - tolerance && p.y() <= depth - margin + tolerance,
                 qPrintable(text(p)));
        if (i > 0) {
            const QPointF move = p - points[i - 1];
            // The two lengths add up to one step and one of them is 0, so the move is a single
            // step along x or along y. A jump back to the left at the end of a row, or a diagonal
            // move, would fail.
            QVERIFY2(near(std::abs(move.x()) + std::abs(move.y()), step) &&
                         (near(move.x(), 0.0) || near(move.y(), 0.0)),
                     qPrintable(text(points[i - 1]) + QStringLiteral(" → ") + text(p)));
        }
        // Rows go out from the beacons' edge: y never comes back.
        QVERIFY(i == 0 || p.y() >= points[i - 1].y() - tolerance);
    }
}

void TestSurvey::gridRefused_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QString>("message");

    const QString badStep = QStringLiteral("Le pas de la grille doit être supérieur à 0 mm");
    const QString noRoom =
        QStringLiteral("Aucun point de la grille ne tient sur la table entre les marges");
    const QString tooMany =
        QStringLiteral("La grille aurait plus de 1000 points : choisissez un pas plus grand");
    QTest::newRow("no step") << 3000.0 << 2000.0 << 0.0 << 250.0 << badStep;
    QTest::newRow("a step backwards") << 3000.0 << 2000.0 << -250.0 << 250.0 << badStep;
    // Any comparison with this value is false, so a check that merely asked whether the step is at
    // or below 0 would let it pass.
    QTest::newRow("a step that is no number") << 3000.0 << 2000.0 << Nan << 250.0 << badStep;
    QTest::newRow("a negative margin")
        << 3000.0 << 2000.0 << 250.0 << -1.0
        << QStringLiteral("La marge de la grille ne peut pas être négative");
    // Twice 1001 is 2002 mm, more than the depth of 2000, although the width still has room: one
    // direction is enough to refuse.
    QTest::newRow("margins wider than the depth") << 3000.0 << 2000.0 << 250.0 << 1001.0 << noRoom;
    QTest::newRow("a width that is no number") << Nan << 2000.0 << 250.0 << 0.0 << noRoom;
    QTest::newRow("one point too many") << 1000.0 << 0.0 << 1.0 << 0.0 << tooMany;
    // 61 columns by 41 rows, 2501 points. Each direction alone is well below the limit; only the
    // product exceeds it.
    QTest::newRow("every 50 mm") << 3000.0 << 2000.0 << 50.0 << 0.0 << tooMany;
    // The quotient is about 3e303, far outside any integer type. The count has to be judged while
    // it is still a double, since converting it first would be undefined.
    QTest::newRow("a step of nothing much") << 3000.0 << 2000.0 << 1e-300 << 0.0 << tooMany;
}

void TestSurvey::gridRefused()
{
    QFETCH(double, width);
    QFETCH(double, depth);
    QFETCH(double, step);
    QFETCH(double, margin);
    QFETCH(QString, message);

    QCOMPARE(messageOf([&] { gridPoints(width, depth, step, margin); }), message);
}

void TestSurvey::pointsFile_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<Points>("points");

    QTest::newRow("plain") << QByteArray("x_mm,y_mm\n500,500\n1500.5,-20\n")
                           << Points{{500, 500}, {1500.5, -20}};
    QTest::newRow("CRLF") << QByteArray("x_mm,y_mm\r\n500,500\r\n1500.5,-20\r\n")
                          << Points{{500, 500}, {1500.5, -20}};
    // A line of a space, a tab and a carriage return counts as blank, before the header and
    // between the points alike, and the last line needs no end.
    QTest::newRow("blank lines, no last line end")
        << QByteArray("\nx_mm,y_mm\n\n500,500\n \t\r\n2500,1500")
        << Points{{500, 500}, {2500, 1500}};
    QTest::newRow("a spreadsheet's byte order mark, decimals without a digit on one side")
        << QByteArray("\xEF\xBB\xBFx_mm,y_mm\r\n.5,7.\r\n") << Points{{0.5, 7}};
    // Duplicates are kept, as two points in the survey, and not merged.
    QTest::newRow("the same point twice")
        << QByteArray("x_mm,y_mm\n500,500\n500,500\n") << Points{{500, 500}, {500, 500}};

    QByteArray most("x_mm,y_mm\n");
    Points mostPoints;
    for (int i = 0; i < MostSurveyPoints; ++i) {
        // The x value is the line's own number, so a point lost, repeated or out of order would
        // show in the comparison.
        most += QByteArray::number(i) + ",2.25\n";
        mostPoints.emplace_back(i, 2.25);
    }
    QTest::newRow("the most a survey takes") << most << mostPoints;
}

void TestSurvey::pointsFile()
{
    QFETCH(QByteArray, csv);
    QFETCH(Points, points);

    // Compares the number of points and their order as well as their values.
    QCOMPARE(loadSurveyPoints(csv), points);
}

void TestSurvey::pointsFileRefused_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("message");

    const QString empty = QStringLiteral("Le fichier des points est vide");
    QTest::newRow("empty") << QByteArray() << empty;
    QTest::newRow("blank lines only") << QByteArray("\n\r\n  \n") << empty;
    // A header without points has its own message, apart from the one for an empty file.
    QTest::newRow("no point") << QByteArray("x_mm,y_mm\r\n\r\n")
                              << QStringLiteral("Le fichier des points ne contient aucun point");
    QTest::newRow("header missing") << QByteArray("500,500\n1500,1000\n")
                                    << QStringLiteral("Ligne 1 illisible : 500,500") + HeaderHint;
    QTest::newRow("header of other names")
        << QByteArray("\nx,y\n500,500\n") << QStringLiteral("Ligne 2 illisible : x,y") + HeaderHint;
    QTest::newRow("header with semicolons")
        << QByteArray("x_mm;y_mm\n500;500\n")
        << QStringLiteral("Ligne 1 illisible : x_mm;y_mm") + HeaderHint;
    QTest::newRow("bad number, line counted with the blank ones")
        << QByteArray("x_mm,y_mm\n500,500\n\n15OO,200\n")
        << QStringLiteral("Ligne 4 illisible : 15OO,200") + PointHint;
    QTest::newRow("extra column") << QByteArray("x_mm,y_mm\r\n500,500,0\r\n")
                                  << QStringLiteral("Ligne 2 illisible : 500,500,0") + PointHint;
    // A comma both separates the columns and stands in as the decimal sign here, so the line has
    // three columns. Guessing which comma was meant could place a point wrongly; it is refused
    // instead.
    QTest::newRow("decimal comma") << QByteArray("x_mm,y_mm\n1500,5,200\n")
                                   << QStringLiteral("Ligne 2 illisible : 1500,5,200") + PointHint;
    // Digits enough for a point a thousand kilometres off: a saved survey
    // could not hold it.
    QTest::newRow("a point past the bound")
        << QByteArray("x_mm,y_mm\n2000000000,0\n")
        << QStringLiteral("Ligne 2 illisible : 2000000000,0") + PointHint;
    QTest::newRow("one number") << QByteArray("x_mm,y_mm\n500\n")
                                << QStringLiteral("Ligne 2 illisible : 500") + PointHint;
    QTest::newRow("an empty number") << QByteArray("x_mm,y_mm\n,500\n")
                                     << QStringLiteral("Ligne 2 illisible : ,500") + PointHint;
    QTest::newRow("a sign alone") << QByteArray("x_mm,y_mm\n-,500\n")
                                  << QStringLiteral("Ligne 2 illisible : -,500") + PointHint;
    QTest::newRow("a plus sign") << QByteArray("x_mm,y_mm\n+500,500\n")
                                 << QStringLiteral("Ligne 2 illisible : +500,500") + PointHint;
    QTest::newRow("two decimal points")
        << QByteArray("x_mm,y_mm\n1.2.3,500\n")
        << QStringLiteral("Ligne 2 illisible : 1.2.3,500") + PointHint;
    // Qt's own conversion would accept an exponent, so this row, like the ones for the plus sign
    // and the space, holds the file to a narrower way of writing numbers.
    QTest::newRow("an exponent") << QByteArray("x_mm,y_mm\n1e3,500\n")
                                 << QStringLiteral("Ligne 2 illisible : 1e3,500") + PointHint;
    QTest::newRow("a space") << QByteArray("x_mm,y_mm\n500, 500\n")
                             << QStringLiteral("Ligne 2 illisible : 500, 500") + PointHint;
    // The message quotes the first 100 characters of the line, \"500,\" and 96 nines, and ends
    // with an ellipsis. A file of one endless line therefore cannot fill the window with its
    // message.
    QTest::newRow("a number too large for a double")
        << QByteArray("x_mm,y_mm\n500,") + QByteArray(400, '9') + "\n"
        << QStringLiteral("Ligne 2 illisible : 500,") + QString(96, QLatin1Char('9')) +
               QChar(0x2026) + PointHint;
    QTest::newRow("after the points, a line of text")
        << QByteArray("x_mm,y_mm\n500,500\nfin\n")
        << QStringLiteral("Ligne 3 illisible : fin") + PointHint;

    QByteArray tooMany("x_mm,y_mm\n");
    // The loop runs to MostSurveyPoints inclusive, one line more than allowed.
    for (int i = 0; i <= MostSurveyPoints; ++i)
        tooMany += "500,500\n";
    QTest::newRow("a point too many")
        << tooMany
        << QStringLiteral(
               "Le fichier compte plus de 1000 points : une mesure en prend au plus 1000");
}

void TestSurvey::pointsFileRefused()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, message);

    QCOMPARE(messageOf([&] { loadSurveyPoints(csv); }), message);
}

namespace {

// Exact equality on purpose, unlike near(): a number written to a file and read back must be the
// same double and not a close one.
bool same(const std::optional<double> &a, const std::optional<double> &b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool same(const std::optional<QPointF> &a, const std::optional<QPointF> &b)
{
    // The coordinates are compared one by one because the == of QPointF is fuzzy and would let a
    // lost last digit pass.
    return a.has_value() == b.has_value() && (!a || (a->x() == b->x() && a->y() == b->y()));
}

// Where two surveys part, to the last bit of every double; empty when they
// do not.
QString differenceOf(const TSavedSurvey &read, const TSavedSurvey &written)
{
    if (read.readingsPerPoint != written.readingsPerPoint)
        return QStringLiteral("readings per point %1").arg(read.readingsPerPoint);
    if (read.nextPoint != written.nextPoint)
        return QStringLiteral("next point %1").arg(read.nextPoint);
    // The sizes are settled before the loops, which index both surveys alike; the readings of each
    // point get the same check below.
    if (read.points.size() != written.points.size())
        return QStringLiteral("%1 points").arg(read.points.size());
    for (std::size_t i = 0; i < read.points.size(); ++i) {
        const TSurveyPoint &a = read.points[i];
        const TSurveyPoint &b = written.points[i];
        if (!same(a.trueMm, b.trueMm))
            return QStringLiteral("point %1 at %2").arg(i).arg(text(a.trueMm));
        if (a.readings.size() != b.readings.size())
            return QStringLiteral("point %1: %2 readings").arg(i).arg(a.readings.size());
        for (std::size_t j = 0; j < a.readings.size(); ++j) {
            const TSurveyReading &r = a.readings[j];
            const TSurveyReading &w = b.readings[j];
            if (!same(r.positionMm, w.positionMm) || !same(r.replyTimes.msA, w.replyTimes.msA) ||
                !same(r.replyTimes.msB, w.replyTimes.msB))
                return QStringLiteral("point %1, reading %2: %3, %4 ms, %5 ms")
                    .arg(i)
                    .arg(j)
                    .arg(text(r.positionMm), text(r.replyTimes.msA), text(r.replyTimes.msB));
        }
    }
    return QString();
}

// Three points: the first measured, one of its readings placing nothing
// with A's reply time alone, another without B's; the second measured with
// doubles that no short decimal writes; the third not measured yet.
TSavedSurvey halfSurvey()
{
    TSavedSurvey survey;
    survey.readingsPerPoint = 3;
    survey.points = {
        {{1000, 1000},
         {placed(1001.25, 998.5, 12.5, 13), failed(12.75), placed(1000.5, 999, 11, std::nullopt)}},
        {{1500, 1000},
         {placed(1500 + 1.0 / 3.0, std::nextafter(1000.0, 0.0), 0.1, 1e-7), failed(),
          placed(-0.1, DBL_MIN, DBL_TRUE_MIN, std::nextafter(25.0, 26.0))}},
        {{2000, 1000}, {}},
    };
    // Counted from 0, so this is the third point, the one without readings.
    survey.nextPoint = 2;
    return survey;
}

// The file's keys, as its readers rely on them.
QJsonObject readingJson(const QJsonValue &position, const QJsonValue &msA, const QJsonValue &msB)
{
    // null stands for a value that the reading does not have. A key left out is another matter:
    // the reader refuses it, as savedSurveyRefused_data() shows.
    return QJsonObject{{QStringLiteral("position_mm"), position},
                       {QStringLiteral("reply_a_ms"), msA},
                       {QStringLiteral("reply_b_ms"), msB}};
}

QJsonObject pointJson(double x, double y, const QJsonArray &readings)
{
    return QJsonObject{{QStringLiteral("true_mm"), QJsonArray{x, y}},
                       {QStringLiteral("readings"), readings}};
}

QJsonObject surveyJson()
{
    const QJsonValue none(QJsonValue::Null);
    // A small survey in good order. The refused files are each made from it with one thing
    // changed, so whatever refuses them must be that change. The checks on next_point count on its
    // three points.
    return QJsonObject{
        {QStringLiteral("format"), QStringLiteral("orvela-survey")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("readings_per_point"), 2},
        {QStringLiteral("next_point"), 2},
        {QStringLiteral("points"),
         QJsonArray{pointJson(1000, 1000,
                              {readingJson(QJsonArray{1001.5, 999.25}, 12.5, 13.5),
                               readingJson(none, 12.5, none)}),
                    pointJson(1500, 1000,
                              {readingJson(QJsonArray{1500.5, 1000.5}, 11, 12),
                               readingJson(QJsonArray{1499.5, 1000}, none, 12)}),
                    pointJson(2000, 1000, {})}},
    };
}

QByteArray bytesOf(const QJsonObject &survey)
{
    return QJsonDocument(survey).toJson();
}

// The survey with `value` under `key`; QJsonValue::Undefined takes the key
// out.
QByteArray surveyWith(const QString &key, const QJsonValue &value)
{
    QJsonObject survey = surveyJson();
    survey.insert(key, value);
    return bytesOf(survey);
}

// The same in a point, counted from 0; the whole point for an empty key.
QByteArray pointWith(int index, const QString &key, const QJsonValue &value)
{
    // Qt's JSON values are copied when taken out, so the changed point goes back into the array
    // and the array back into the survey. Without those two steps the bytes would be the unchanged
    // survey.
    QJsonObject survey = surveyJson();
    QJsonArray points = survey.value(QStringLiteral("points")).toArray();
    QJsonObject point = points[index].toObject();
    point.insert(key, value);
    // With an empty key the insertion above touched only a local copy, which is dropped here in
    // favour of the value itself.
    points[index] = key.isEmpty() ? value : QJsonValue(point);
    survey.insert(QStringLiteral("points"), points);
    return bytesOf(survey);
}

// The same in a reading of a point; the whole reading for an empty key.
QByteArray readingWith(int pointIndex, int index, const QString &key, const QJsonValue &value)
{
    // The same as pointWith() one level deeper: reading, readings, point and points are each taken
    // out and put back, from the inside outwards.
    QJsonObject survey = surveyJson();
    QJsonArray points = survey.value(QStringLiteral("points")).toArray();
    QJsonObject point = points[pointIndex].toObject();
    QJsonArray readings = point.value(QStringLiteral("readings")).toArray();
    QJsonObject reading = readings[index].toObject();
    reading.insert(key, value);
    readings[index] = key.isEmpty() ? value : QJsonValue(reading);
    point.insert(QStringLiteral("readings"), readings);
    points[pointIndex] = point;
    survey.insert(QStringLiteral("points"), points);
    return bytesOf(survey);
}

QJsonArray failedReadings(int count)
{
    QJsonArray readings;
    const QJsonValue none(QJsonValue::Null);
    for (int i = 0; i < count; ++i)
        readings.append(readingJson(none, none, none));
    return readings;
}

const QString OpenRefused = QStringLiteral("Impossible d'ouvrir le relevé %1 : %2");

} // namespace

void TestSurvey::savedSurveyRoundTrip_data()
{
    QTest::addColumn<TSavedSurvey>("survey");

    QTest::newRow("half measured, the third point next") << halfSurvey();

    TSavedSurvey complete = halfSurvey();
    // A reply time of 0 is the lowest one allowed and has to survive. The point counts as measured
    // although neither reading placed anything, so no next point is left and nextPoint is -1.
    complete.points[2].readings = {failed(), failed(1999.5, 0)};
    complete.nextPoint = -1;
    complete.readingsPerPoint = MostSurveyReadingsPerPoint;
    QTest::newRow("every point measured") << complete;

    // Every number as long as a double's shortest text gets, and the
    // readings a file keeps at most: still under the size a file may have.
    TSavedSurvey largest;
    // Each point holds far more readings than this number. It says what the next measurement will
    // ask for and does not bound the readings already there.
    largest.readingsPerPoint = 1;
    largest.nextPoint = MostSurveyPoints - 1;
    // 100000 readings over 1000 points, so 100 each: both limits are reached at once.
    const int perPoint = MostSurveyFileReadings / MostSurveyPoints;
    for (int i = 0; i < MostSurveyPoints; ++i) {
        // The y coordinate lies exactly on the bound and must still be accepted; the refused files
        // hold values beyond it.
        TSurveyPoint point{{-1.2345678901234567e-5 * (1 + i * DBL_EPSILON), -MostSurveyMagnitude},
                           {}};
        for (int j = 0; j < perPoint; ++j) {
            // Grows by one epsilon with each reading, so the values keep their full length of
            // digits and still differ from one another. A reading that changed places would be
            // noticed.
            const double k = 1 + (i * perPoint + j) * DBL_EPSILON;
            point.readings.push_back(placed(-DBL_MIN * k, -2.2250738585072014e-300 * k,
                                            1.2345678901234567e-5 * k, 2.3456789012345678e-5 * k));
        }
        largest.points.push_back(point);
    }
    QTest::newRow("the largest a file keeps") << largest;
}

void TestSurvey::savedSurveyRoundTrip()
{
    QFETCH(TSavedSurvey, survey);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("releve.json"));
    // Over a longer file: a tail left behind would spoil the JSON.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.write(QByteArray(64 * 1024, 'x')) == 64 * 1024);
    }

    writeSavedSurvey(path, survey);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The writer does not get to exceed what the reader accepts: otherwise a survey could be saved
    // that would never open again.
    QVERIFY2(bytes.size() <= MostSurveyFileSize, qPrintable(QString::number(bytes.size())));
    // Named and numbered from the first bytes, for any other reader.
    QVERIFY(bytes.startsWith(R"({"format":"orvela-survey","version":1,)"));

    const QString difference = differenceOf(readSavedSurvey(path), survey);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSurvey::savedSurveyOfAnotherWriter()
{
    // Indented, its keys in another order: any JSON writer's survey reads.
    const TSavedSurvey survey = parseSavedSurvey(bytesOf(surveyJson()), QStringLiteral("x.json"));
    // The second reading of the second point has null for A's time and 12 for B's, and the times
    // must not slide into each other's place.
    TSavedSurvey expected;
    expected.readingsPerPoint = 2;
    expected.nextPoint = 2;
    expected.points = {
        {{1000, 1000}, {placed(1001.5, 999.25, 12.5, 13.5), failed(12.5)}},
        {{1500, 1000}, {placed(1500.5, 1000.5, 11, 12), placed(1499.5, 1000, {}, 12)}},
        {{2000, 1000}, {}}};
    const QString difference = differenceOf(survey, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSurvey::savedSurveyRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // Ends before the byte's number, since the place where the parser gives up is its own affair.
    // This is why the test compares the start of the message and not all of it.
    const QString notJson = QStringLiteral("ce n'est pas du JSON (erreur à l'octet ");
    const QByteArray good = bytesOf(surveyJson());
    QTest::newRow("empty") << QByteArray("") << notJson;
    QTest::newRow("a session file")
        << QByteArray("orvela-session 1\nstart 2026-12-16T18:40:00\n") << notJson;
    QTest::newRow("cut short") << good.left(good.size() / 2) << notJson;
    // The replacement works on a copy, as it changes the bytes in place and good is used again
    // below. 1e999 is written correctly but has no double, and the parser refuses the document.
    QTest::newRow("a number too large for a double")
        << QByteArray(good).replace("1001.5", "1e999") << notJson;

    const QString notSurvey =
        QStringLiteral("ce n'est pas un relevé de cet outil (format orvela-survey attendu)");
    // Valid JSON, so it gets past the parser and is refused for what it is.
    QTest::newRow("an array") << QByteArray("[]") << notSurvey;
    QTest::newRow("another format")
        << surveyWith(QStringLiteral("format"), QStringLiteral("orvela-session")) << notSurvey;
    QTest::newRow("no format") << surveyWith(QStringLiteral("format"), QJsonValue::Undefined)
                               << notSurvey;

    // A version above the known one gets a message of its own, as the file may be sound and the
    // program too old. Versions that no writer could mean are called unreadable instead.
    QTest::newRow("a later version")
        << surveyWith(QStringLiteral("version"), 2)
        << QStringLiteral("il est de la version 2 du format, plus récente que la version 1 que cet "
                          "outil sait lire");
    const QString badVersion = QStringLiteral("version illisible");
    QTest::newRow("version 0") << surveyWith(QStringLiteral("version"), 0) << badVersion;
    QTest::newRow("version 1.5") << surveyWith(QStringLiteral("version"), 1.5) << badVersion;
    QTest::newRow("version as text")
        << surveyWith(QStringLiteral("version"), QStringLiteral("1")) << badVersion;

    const QString badPerPoint =
        QStringLiteral("readings_per_point doit être un nombre entier de 1 à 1000");
    QTest::newRow("no reading a point")
        << surveyWith(QStringLiteral("readings_per_point"), 0) << badPerPoint;
    QTest::newRow("a reading a point too many")
        << surveyWith(QStringLiteral("readings_per_point"), MostSurveyReadingsPerPoint + 1)
        << badPerPoint;
    QTest::newRow("half a reading a point")
        << surveyWith(QStringLiteral("readings_per_point"), 2.5) << badPerPoint;
    QTest::newRow("readings per point missing")
        << surveyWith(QStringLiteral("readings_per_point"), QJsonValue::Undefined) << badPerPoint;

    QTest::newRow("points as an object") << surveyWith(QStringLiteral("points"), QJsonObject())
                                         << QStringLiteral("points illisible");
    QTest::newRow("no point") << surveyWith(QStringLiteral("points"), QJsonArray())
                              << QStringLiteral("il ne compte aucun point");
    QJsonArray tooManyPoints;
    for (int i = 0; i <= MostSurveyPoints; ++i)
        tooManyPoints.append(pointJson(500, 500, {}));
    QTest::newRow("a point too many") << surveyWith(QStringLiteral("points"), tooManyPoints)
                                      << QStringLiteral("il compte plus de 1000 points");

    // The helpers count from 0 and the messages from 1: index 1 is point 2.
    QTest::newRow("a point that is a number")
        << pointWith(1, QString(), 1500) << QStringLiteral("point 2 illisible");
    QTest::newRow("a true position as text")
        << pointWith(1, QStringLiteral("true_mm"), QJsonArray{QStringLiteral("1500"), 1000})
        << QStringLiteral("true_mm illisible au point 2");
    QTest::newRow("a true position of three numbers")
        << pointWith(2, QStringLiteral("true_mm"), QJsonArray{2000, 1000, 0})
        << QStringLiteral("true_mm illisible au point 3");
    // 1.5e9 mm is 1500 km. It is a readable number out of range, so the message says so instead of
    // calling it unreadable.
    QTest::newRow("a true position a thousand kilometres and more away")
        << pointWith(0, QStringLiteral("true_mm"), QJsonArray{1000, 1.5e9})
        << QStringLiteral("true_mm hors limites au point 1");
    QTest::newRow("readings missing")
        << pointWith(2, QStringLiteral("readings"), QJsonValue::Undefined)
        << QStringLiteral("readings illisible au point 3");
    QTest::newRow("a reading too many at a point")
        << pointWith(2, QStringLiteral("readings"), failedReadings(MostSurveyReadingsPerPoint + 1))
        << QStringLiteral("plus de 1000 lectures au point 3");
    {
        // Each point within its own limit, more readings in all than a file
        // keeps.
        QJsonArray points;
        // 1000 - 9 = 991 readings at each of 101 points is 100091, over the limit in all while
        // each point stays under 1000. Indented, a reading takes about 157 bytes, near 15.7 MB
        // together, so raising the count much would meet the limit on the file's size first.
        const int perPoint = MostSurveyFileReadings / 100 - 9;
        for (int i = 0; i <= 100; ++i)
            points.append(pointJson(500, 500, failedReadings(perPoint)));
        QTest::newRow("a reading too many in all")
            << surveyWith(QStringLiteral("points"), points)
            << QStringLiteral("il compte plus de 100000 lectures");
    }

    QTest::newRow("a reading that is a number")
        << readingWith(1, 0, QString(), 1500) << QStringLiteral("lecture 1 du point 2 illisible");
    QTest::newRow("a position of one number")
        << readingWith(0, 0, QStringLiteral("position_mm"), QJsonArray{1001.5})
        << QStringLiteral("position_mm illisible au point 1, lecture 1");
    // Texts that look like numbers are not converted.
    QTest::newRow("a position of two texts")
        << readingWith(1, 1, QStringLiteral("position_mm"),
                       QJsonArray{QStringLiteral("1499.5"), QStringLiteral("1000")})
        << QStringLiteral("position_mm illisible au point 2, lecture 2");
    // A missing position is refused where null is accepted: null says that the reading placed
    // nothing, absence says that the file is damaged or foreign.
    QTest::newRow("a position missing")
        << readingWith(0, 1, QStringLiteral("position_mm"), QJsonValue::Undefined)
        << QStringLiteral("position_mm illisible au point 1, lecture 2");
    // Negative, so that the bound is held on both sides of zero.
    QTest::newRow("a position a thousand kilometres and more away")
        << readingWith(1, 0, QStringLiteral("position_mm"), QJsonArray{-1.0e10, 1000})
        << QStringLiteral("position_mm hors limites au point 2, lecture 1");
    QTest::newRow("a reply time as text")
        << readingWith(0, 0, QStringLiteral("reply_a_ms"), QStringLiteral("12.5"))
        << QStringLiteral("reply_a_ms illisible au point 1, lecture 1");
    QTest::newRow("a reply time missing")
        << readingWith(1, 1, QStringLiteral("reply_b_ms"), QJsonValue::Undefined)
        << QStringLiteral("reply_b_ms illisible au point 2, lecture 2");
    QTest::newRow("a reply before its request")
        << readingWith(1, 0, QStringLiteral("reply_b_ms"), -0.5)
        << QStringLiteral("reply_b_ms hors limites au point 2, lecture 1");

    const QString outside = QStringLiteral("next_point ne désigne aucun des 3 points");
    // Three points have the indexes 0 to 2, so 3 is the first one outside.
    QTest::newRow("next point past the last")
        << surveyWith(QStringLiteral("next_point"), 3) << outside;
    // In memory -1 means that no point is left, but the file may not say it with that number.
    QTest::newRow("next point below the first")
        << surveyWith(QStringLiteral("next_point"), -1) << outside;
    // Not a whole number, so it is unreadable and not merely out of range.
    QTest::newRow("next point between two")
        << surveyWith(QStringLiteral("next_point"), 0.5) << QStringLiteral("next_point illisible");
    QTest::newRow("next point missing")
        << surveyWith(QStringLiteral("next_point"), QJsonValue::Undefined)
        << QStringLiteral("next_point illisible");

    // Good JSON, but more of it than a survey file holds: refused unread.
    QTest::newRow("too large") << good + QByteArray(MostSurveyFileSize + 1 - good.size(), ' ')
                               << QStringLiteral("le fichier dépasse 16 Mo");
}

void TestSurvey::savedSurveyRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("releve.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(content) == content.size());
    // Closed before the reading starts, or the last bytes could still sit in the buffer and the
    // file would look cut short.
    file.close();

    const QString message = messageOf([&] { readSavedSurvey(path); });
    // Both texts are filled in at one go, so a percent sign in the temporary path cannot be taken
    // for a place to fill.
    const QString expected = OpenRefused.arg(path, reason);
    QVERIFY2(message.startsWith(expected), qPrintable(message));
}

void TestSurvey::tooManyReadingsToSave()
{
    // 101 points short of a reading each of their most: more than a file
    // keeps, refused before any file is made.
    TSavedSurvey survey;
    // 101 points of 991 readings, 100091 in all, the same sum that the reader refuses in
    // savedSurveyRefused_data().
    for (int i = 0; i <= 100; ++i)
        survey.points.push_back({{500, 500}, Readings(MostSurveyFileReadings / 100 - 9, failed())});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("releve.json"));
    QCOMPARE(messageOf([&] { writeSavedSurvey(path, survey); }),
             QStringLiteral("Impossible d'enregistrer le relevé %1 : il compte plus de "
                            "100000 lectures")
                 .arg(path));
    // The refusal comes before the file is opened, so a survey saved earlier under that name would
    // not be emptied by a save that fails.
    QVERIFY(!QFile::exists(path));
    // The fixture itself reads back once a point is dropped.
    survey.points.pop_back();
    // 100 × 991 = 99100 readings are within the limit, so it was the number of readings that
    // caused the refusal above and nothing else in the survey.
    writeSavedSurvey(path, survey);
    QCOMPARE(readSavedSurvey(path).points.size(), std::size_t(100));
}

void TestSurvey::unreadableNumbersSavedAsNone()
{
    // What the reader would refuse goes into the file as none, so that every
    // saved survey opens again: a position of nearly parallel bearings, a
    // reply time that is no time.
    const double far = 3e12;
    TSavedSurvey survey;
    survey.readingsPerPoint = 3;
    survey.points.push_back({{500, 500},
                             {TSurveyReading{QPointF(far, 500), TReplyTimes{-1.0, 2e9}},
                              TSurveyReading{QPointF(501, Nan), TReplyTimes{Nan, 12.5}},
                              TSurveyReading{QPointF(499.5, 500.25), TReplyTimes{12.0, 13.0}}}});
    // Written to bytes and parsed from them without a file. The parser raises on a value it
    // refuses, so getting past this line is already half the test.
    const TSavedSurvey read = parseSavedSurvey(savedSurveyBytes(survey), QStringLiteral("r"));
    QCOMPARE(read.points.size(), std::size_t(1));
    const std::vector<TSurveyReading> &readings = read.points[0].readings;
    QCOMPARE(readings.size(), std::size_t(3));
    // The reading loses its position and both times but stays in the list, so it still counts as
    // asked.
    QVERIFY(!readings[0].positionMm && !readings[0].replyTimes.msA && !readings[0].replyTimes.msB);
    // One bad coordinate takes the whole position with it, since half a position is of no use. The
    // times are judged one by one: A's goes and B's 12.5 stays.
    QVERIFY(!readings[1].positionMm && !readings[1].replyTimes.msA);
    QCOMPARE(readings[1].replyTimes.msB, std::optional<double>(12.5));
    QCOMPARE(readings[2].positionMm, std::optional<QPointF>(QPointF(499.5, 500.25)));
}

// A saved survey and a points file, read and tallied on the loader's
// thread: the figures the survey had when saved, to the last bit; a refused
// file raises what reading it on the spot raises.
void TestSurvey::readOnItsOwnThread()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TSurveyModel saved;
    saved.setGeometry(nominalGeometry());
    const TSavedSurvey half = halfSurvey();
    saved.setPoints({half.points[0].trueMm, half.points[1].trueMm, half.points[2].trueMm});
    // Only the first two points are measured, so the model itself moves on to the third, and the
    // index saved is its own and not one set by the test.
    for (int i = 0; i < 2; ++i) {
        saved.measurePoint(i, half.points[std::size_t(i)].trueMm, 3);
        for (const TSurveyReading &reading : half.points[std::size_t(i)].readings)
            saved.take(reading);
    }
    const QString path = dir.filePath(QStringLiteral("releve.json"));
    writeSavedSurvey(path, saved.saved(3));

    TSurveyLoader loader;
    QSignalSpy loaded(&loader, &TSurveyLoader::loaded);
    loader.loadSurvey(path);
    // Still loading, because the end of the work is told through the event loop, which does not
    // run until wait() below.
    QVERIFY(loader.loading());
    QVERIFY(loaded.wait());
    QCOMPARE(loaded.front()[0].toString(), path);
    QVERIFY(!loader.loading());
    // Hands over what was loaded, or raises what went wrong. The signal alone does not say which,
    // so the caller has to be ready for both.
    TSurveyLoader::Result result = loader.take();
    QCOMPARE(result.readingsPerPoint, 3);
    TSurveyModel opened;
    opened.setGeometry(nominalGeometry());
    // The tally is moved into the model with its sums already made on the other thread. From here
    // on result holds nothing usable until it is assigned again for the points file.
    opened.adopt(std::move(result.tally), result.nextPoint);
    QCOMPARE(opened.currentPoint(), 2);
    const TSurveyFigures &a = opened.figures();
    const TSurveyFigures &b = saved.figures();
    // Compared with == and not near(): the sums were made from the same readings in the same
    // order, so not even rounding may differ.
    QVERIFY(a.rmsErrorMm == b.rmsErrorMm && a.cepMm == b.cepMm && a.ce95Mm == b.ce95Mm);
    QVERIFY(a.meanErrorMm == b.meanErrorMm && a.meanReplyMsB == b.meanReplyMsB);
    QVERIFY(a.points[1].spreadRatio == b.points[1].spreadRatio);
    // Goes over the remaining figures and names the first that differs, which the plain checks
    // above cannot do.
    const QString difference = differenceOf(a, b);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    const QString points = dir.filePath(QStringLiteral("points.csv"));
    QFile csv(points);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("x_mm,y_mm\n500,500\n1500,1000\n");
    csv.close();
    // The same loader is used again, so one finished load must leave it ready for the next.
    loader.loadPoints(points);
    QVERIFY(loaded.wait());
    result = loader.take();
    // 0 says that the file names no number of readings, as a points file has only positions.
    QCOMPARE(result.readingsPerPoint, 0);
    QCOMPARE(result.tally.pointCount(), 2);
    QCOMPARE(result.tally.point(1).trueMm, QPointF(1500, 1000));

    QFile later(path);
    QVERIFY(later.open(QIODevice::WriteOnly));
    // Opening for writing alone empties the old survey first, so the file now holds just this one,
    // of a version the reader refuses.
    later.write(surveyWith(QStringLiteral("version"), 2));
    later.close();
    loader.loadSurvey(path);
    QVERIFY(loaded.wait());
    // The loader's error is kept on its thread and raised only here, in the caller's. Reading the
    // same path directly gives the text to expect, with no second copy of the wording.
    QCOMPARE(messageOf([&] { loader.take(); }), messageOf([&] { readSavedSurvey(path); }));
}

// Needs no display, only the core application, whose event loop delivers the loader's signals
// while the last test waits.
QTEST_GUILESS_MAIN(TestSurvey)
#include "tst_survey.moc"
