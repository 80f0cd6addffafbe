#pragma once
// The program's SVG icons. An icon reads its file only when first drawn, once, and keeps each
// size and mode it drew; icons that nothing shows cost nothing. At the sizes whose pixels the
// build rendered beforehand (":/icons/16/<n>.argb") it takes those, not the drawing. GUI thread
// only.
#include <QIcon>
#include <QString>

// An icon drawn from the SVG file at Path (a resource path or a file name); pictures of other
// modes than Normal are made from the Normal one by the application's style, as Qt's own
// SVG icons are.
QIcon MakeSvgIcon(const QString &Path);
