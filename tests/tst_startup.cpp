// SPDX-License-Identifier: MIT
// The application built as the program builds it, from a command line full of
// Qt's own options: none of them may reach Qt.
#include "app/mainform.h"
#include "app/qtarguments.h"
#include "support/modalcatcher.h"
#include "support/testenv.h"

#include <QApplication>
#include <QtTest>

#include <memory>

class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtOptionsHaveNoEffect();
};

void TestStartUp::qtOptionsHaveNoEffect()
{
    QCOMPARE(QApplication::arguments(), QStringList{QStringLiteral("orvela")});
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    auto *boxes = new ModalCatcher(this);
    TMainForm::initialiseApplication(*qApp);
    auto form = std::make_unique<TMainForm>();
    form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->windowTitle(), QStringLiteral("Démonstration balises laser"));
    QCOMPARE(form->layoutDirection(), Qt::LeftToRight);
    QVERIFY(form->size() != QSize(300, 200));
    // The field on the left, the control column on the right.
    const auto *terrain = form->findChild<QWidget *>(QStringLiteral("pnlTerrain"));
    const auto *column = form->findChild<QWidget *>(QStringLiteral("pnlUI"));
    QVERIFY(terrain && column);
    QCOMPARE(terrain->x(), 0);
    QVERIFY(column->x() > terrain->x());
    form.reset();
    delete boxes;
}

int main(int, char **)
{
    useTemporaryConfigHome();
    const char *commandLine[] = {"orvela",           "-reverse",      "-qwindowtitle", "X",
                                 "-qwindowgeometry", "300x200+10+10", nullptr};
    TQtArguments qtArguments(6, const_cast<char **>(commandLine));
    QApplication app(qtArguments.argc(), qtArguments.argv());
    TestStartUp test;
    // The test's own options are not taken from the command line either.
    return QTest::qExec(&test, QStringList{QStringLiteral("tst_startup")});
}

#include "tst_startup.moc"
