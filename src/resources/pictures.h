#pragma once

#include <QIcon>
#include <QPixmap>

namespace res {

// The program's own pictures, drawn here rather than shipped as files.
// IDB_BANNER is 688 x 57, IDB_SPLASH 400 x 250; with `size` a picture is
// drawn to that size instead, as sharp as at its own, for dialogs whose
// units come out larger.
QPixmap LoadBitmap(int id, QSize size = {});
QIcon LoadIcon(int id);     // IDI_MAIN, IDI_ABOUT

} // namespace res
