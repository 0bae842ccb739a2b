// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class TErrorHold;
class TPositionStream;
class TRzRegIniFile;
class TStreamSetting;
class TTrackingStage;
struct TTrackedReading;

// The live stream as the field's menu offers it: "Diffuser les positions…"
// asks where to and starts it, then the item names the destination and stops
// it. Whether it runs and where are kept in the settings, so the next start
// streams again. A host name is looked up without blocking the window; the
// readings of meanwhile are not streamed. A send that fails never stops a
// reading: the status bar says why, once.
class TStreamItem : public QObject
{
    Q_OBJECT

public:
    TStreamItem(TRzRegIniFile &store, TErrorHold &errors, QWidget &window, TTrackingStage &stage,
                std::function<void(const QString &)> showStatus, QObject *parent = nullptr);
    ~TStreamItem() override;

    QAction *action() const { return m_action; }
    // At start: streams again when it was on; may raise.
    void load();
    bool streaming() const { return m_on; }
    const TPositionStream &stream() const { return *m_stream; }

private:
    void toggle();
    // `keep`: the destination is kept in the settings once it is in force.
    void start(const QString &host, quint16 port, bool keep);
    void destinationReady();
    void destinationFailed(const QString &reason);
    void stop();
    void send(const TTrackedReading &reading);

    TErrorHold &m_errors;
    QWidget &m_window;
    TStreamSetting *m_setting;
    TPositionStream *m_stream;
    QAction *m_action;
    std::function<void(const QString &)> m_showStatus;
    bool m_on = false;
    bool m_keepWhenReady = false;
};
