#pragma once
// The pictures of the client's screen layouts, as the e-map settings dialog
// shows them on its layout buttons. The program supplies the provider; the
// e-map only hands it through to the dialog.

#include <QImage>

namespace EMAP {

class IEMapLayoutPictures {
public:
    virtual ~IEMapLayoutPictures() = default;
    // A null image when the layout has no picture.
    virtual QImage GetLayoutPicture(int layout) const = 0;
};

} // namespace EMAP
