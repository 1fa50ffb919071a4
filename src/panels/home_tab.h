#pragma once

namespace lumo {

// A panel of one of the home screen's tabs (home, songs, skins) as the tab switch knows it: made
// once on its tab's first use, then set up with Init; afterwards it opens and closes itself on the
// SetPanel event.
class HomeTab {
public:
    virtual void Init() = 0;

protected:
    ~HomeTab() = default;
};

}  // namespace lumo
