// The window's pictures, sharp at the screen's scale: the PNG drawn for
// 100 % or, above it, the one drawn at 200 %, resampled only where the
// scale is neither. The background's see-through colour becomes
// transparent, so that no resampling and no translucent window ever shows
// it.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include "core/BannerIcon.h"

// name: "background", "console" or "header"; dpr: the device pixels per
// pixel of the window that shows it.
QPixmap Picture(const QString& name, qreal dpr);

// The background at 100 %, its see-through pixels transparent: the
// window's shape.
QImage BackgroundShape();

// A ROM's icon for a window at dpr: its 32 × 32 pixels, each a block of
// device pixels (nearest neighbour), so the small picture stays sharp.
QPixmap IconPicture(const TBannerIcon& icon, qreal dpr);
