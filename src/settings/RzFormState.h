#pragma once

#include <QString>

class QWidget;
class TRzRegIniFile;

// Keeps the main window's placement in the settings store, section "MainForm".
class TRzFormState
{
public:
    explicit TRzFormState(TRzRegIniFile &store, QString section = QStringLiteral("MainForm"));

    // Creation: true when a placement has been saved ("Saved"). Raises EStoreError.
    bool CheckSaved();
    // Showing: applies the stored normal rectangle and maximised state to the
    // window, which is about to be shown. Raises EStoreError.
    void RestoreState(QWidget *window);
    // Closing: Maximized, Left, Top, Right, Bottom, Saved. Raises EStoreError;
    // the writes after a failing one are not made.
    void SaveState(QWidget *window);
};
