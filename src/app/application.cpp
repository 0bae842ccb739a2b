// SPDX-License-Identifier: MIT
#include "app/application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

void initialiseApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Orvela"));
    app.setOrganizationName(QStringLiteral("QV"));
    app.setApplicationDisplayName(QString());
    // Lets a desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("fr.qv.orvela"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The window icon is the emblem, set when the window first draws it
    // (TEmblemImage), once the window is on screen.
    // Liberation Sans stands in for the classic 8-point desktop font.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    // The toolkit's own texts (the text fields' menus, the file dialog) in
    // French like the rest, whatever the user's language; English when the
    // translations are not installed.
    auto *toolkitFrench = new QTranslator(&app);
    if (toolkitFrench->load(QStringLiteral("qtbase_fr"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkitFrench);
    else
        delete toolkitFrench;
}
