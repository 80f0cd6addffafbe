#pragma once
// Qt tells a screen reader of a change with every set of an accessible name or description,
// also of the same text: these set one only when it changed.
#include <QString>
#include <QWidget>

inline void SetAccessibleNameIfChanged(QWidget *Widget, const QString &Name)
{
    if (Widget->accessibleName() != Name)
        Widget->setAccessibleName(Name);
}

inline void SetAccessibleDescriptionIfChanged(QWidget *Widget, const QString &Description)
{
    if (Widget->accessibleDescription() != Description)
        Widget->setAccessibleDescription(Description);
}
