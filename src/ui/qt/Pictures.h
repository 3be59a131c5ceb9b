// The window's pictures, sharp at the screen's scale: the PNG drawn for
// 100 % or, above it, the one drawn at 200 %, resampled only where the
// scale is neither. The background's see-through colour becomes
// transparent, so that no resampling and no translucent window ever shows
// it.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QString>

#include "core/BannerIcon.h"

// name: "background", "console" or "header"; dpr: the device pixels per
// pixel of the window that shows it.
QPixmap Picture(const QString& name, qreal dpr);

// The background at 100 %, its see-through pixels transparent.
QImage BackgroundShape();

// The pixels of picture that are not see-through, a run of a row at a time.
QRegion OpaqueRegion(const QImage& picture);

// The window's shape: OpaqueRegion(BackgroundShape()), known without
// decoding the picture, so that the window is shaped at once at start-up.
// The background's corners are cut by a pixel or two.
QRegion BackgroundMask();

// A ROM's icon for a window at dpr: its 32 × 32 pixels, each a block of
// device pixels (nearest neighbour), so the small picture stays sharp.
QPixmap IconPicture(const TBannerIcon& icon, qreal dpr);
