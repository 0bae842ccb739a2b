// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class TRzRegIniFile;

// Where the live stream of positions goes, and whether it runs.
struct TStreamTarget
{
    static constexpr quint16 DefaultPort = 9870;

    bool on = false;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = DefaultPort;
};

// The stream's target as the settings store keeps it (section "Diffusion"),
// read once and then held. A port outside 1..65535 counts as the default; a
// value that cannot be read raises EStoreError once, after the others were
// read, and its default stands for it.
class TStreamSetting
{
public:
    explicit TStreamSetting(TRzRegIniFile &store) : m_store(store) {}

    TStreamTarget target();
    // Used at once; then stored, where a refused write raises and only the
    // next start loses it.
    void setTarget(const TStreamTarget &target);

private:
    TRzRegIniFile &m_store;
    std::optional<TStreamTarget> m_target;
};
