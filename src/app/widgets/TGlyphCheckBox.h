// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>

// The "actives" box: a check box drawn with its own glyphs, a switch-like
// lamp that is dark when unchecked and lit with a tick when checked.
class TGlyphCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TGlyphCheckBox(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
