/*
 * Rasterises the window's SVG resources into icons and chooses its font. The icon functions and
 * the launcher export go through render, which draws each size afresh from the vector source
 * instead of scaling one picture. Only the font is kept between calls; pixmaps and fonts need the
 * QGuiApplication to exist first.
 */
#include "Artwork.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace Artwork {

namespace {

// Debian's fonts-wine ships a free "MS Sans Serif" that fontconfig does not index.
constexpr auto kWineSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";

QPixmap render(const QString& resource, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap starts with undefined contents, so without this fill the parts the drawing
    // leaves uncovered could show garbage.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// With an empty `disabled` no disabled picture is added, and QIcon derives one from the normal
// picture when needed.
QIcon twoStateIcon(const QString& normal, const QString& disabled)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        icon.addPixmap(render(normal, size), QIcon::Normal);
        if (!disabled.isEmpty())
            icon.addPixmap(render(disabled, size), QIcon::Disabled);
    }
    return icon;
}

} // namespace

QFont windowFont()
{
    // Built on the first call and kept, so the font file is registered with Qt only once.
    static const QFont font = [] {
        QString family;
        if (QFile::exists(QString::fromLatin1(kWineSansSerif))) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kWineSansSerif));
            // A file that fails to load gives id -1, whose family list is empty, so the system
            // font is used.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
        QFont f = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                   : QFont(family);
        f.setPointSize(8);
        return f;
    }();
    return font;
}

QIcon windowIcon()
{
    QIcon icon;
    // The smallest size has its own drawing on the pixel grid, to stay sharp.
    icon.addPixmap(render(QStringLiteral(":/icons/vendral-16.svg"), 16));
    for (const int size : {24, 32, 48, 64, 128})
        icon.addPixmap(render(QStringLiteral(":/icons/vendral.svg"), size));
    return icon;
}

QIcon refreshIcon()
{
    return twoStateIcon(QStringLiteral(":/icons/refresh.svg"),
                        QStringLiteral(":/icons/refresh-disabled.svg"));
}

QIcon replaceIcon()
{
    return twoStateIcon(QStringLiteral(":/icons/replace.svg"),
                        QStringLiteral(":/icons/replace-disabled.svg"));
}

QIcon closeIcon()
{
    return twoStateIcon(QStringLiteral(":/icons/close.svg"), QString());
}

std::string writeLauncherIcon()
{
    // The icon theme folder of the user: the launcher names the icon by theme name.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/icons/hicolor/128x128/apps");
    // mkpath also succeeds when the folder already exists; if it fails, nothing is drawn or saved.
    if (!QDir().mkpath(dir) || !render(QStringLiteral(":/icons/vendral.svg"), 128)
                                    .save(dir + QStringLiteral("/vendral.png"), "PNG"))
        return {};
    return "vendral";
}

} // namespace Artwork
