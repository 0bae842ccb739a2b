// SPDX-License-Identifier: MIT
// Which commands each operating mode offers, with the link open and closed.
#include "commands/rules.h"

#include <QtTest>

// Lets a test column carry the whole set of rules, which QFETCH takes back out by type.
Q_DECLARE_METATYPE(TCommandRules)

class TestRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modes_data();
    void modes();
};

// Builds an expected set from the default rules by switching on the members pointed to. An empty
// list gives the defaults, for a mode that offers nothing.
static TCommandRules only(std::initializer_list<bool TCommandRules::*> enabled)
{
    TCommandRules r;
    for (auto member : enabled)
        r.*member = true;
    return r;
}

void TestRules::modes_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<bool>("sweeping");
    QTest::addColumn<bool>("autoRead");
    QTest::addColumn<TCommandRules>("enabled");

    using R = TCommandRules;
    QTest::newRow("not initialised, link open")
        << true << false << false << false << only({&R::initBeacons});
    QTest::newRow("initialised, link open")
        << true << true << false << false << only({&R::initBeacons, &R::startSweaping});
    QTest::newRow("sweeping, link open")
        << true << true << true << false
        << only({&R::initBeacons, &R::stopSweaping, &R::readSingle, &R::readAutoStart});
    // While readings run by themselves, a single reading and a second start are withdrawn, and the
    // stop takes their place.
    QTest::newRow("automatic reading, link open")
        << true << true << true << true
        << only({&R::initBeacons, &R::stopSweaping, &R::readAutoStop});
    QTest::newRow("not initialised, link closed") << false << false << false << false << only({});
    QTest::newRow("initialised, link closed") << false << true << false << false << only({});
    QTest::newRow("sweeping, link closed") << false << true << true << false << only({});
    // The one command that outlives the link: an automatic reading can still be stopped after the
    // link has closed.
    QTest::newRow("automatic reading, link closed")
        << false << true << true << true << only({&R::readAutoStop});
}

void TestRules::modes()
{
    QFETCH(bool, link);
    QFETCH(bool, initialised);
    QFETCH(bool, sweeping);
    QFETCH(bool, autoRead);
    QFETCH(TCommandRules, enabled);
    // Four bools in a row, in the order of the columns: swapping two would still compile.
    const TCommandRules got = evaluateRules({link, initialised, sweeping, autoRead});
    // Compared one by one, so a failure names the command. A new rule needs its own line here, or
    // its value goes unchecked.
    QCOMPARE(got.initBeacons, enabled.initBeacons);
    QCOMPARE(got.startSweaping, enabled.startSweaping);
    QCOMPARE(got.stopSweaping, enabled.stopSweaping);
    QCOMPARE(got.readSingle, enabled.readSingle);
    QCOMPARE(got.readAutoStart, enabled.readAutoStart);
    QCOMPARE(got.readAutoStop, enabled.readAutoStop);
}

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
