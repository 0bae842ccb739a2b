// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A section title: its text under a flat one-pixel rule along its top edge.
class TRzLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TRzLabel(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
