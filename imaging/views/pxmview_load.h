// Kelvor image library: the thumbnail view's loading side (its state).
//
// A stand-in that loads every picture on the window thread: the pool of background loaders and the
// starter replace it.
#pragma once

class TPxImageMView;

// What the view keeps for getting its pictures; made by the view's constructor, freed by its destructor
// after ClearThreadsAndRequests.
class TPxMViewLoader {
public:
    explicit TPxMViewLoader(TPxImageMView* View) : FView(View) {}
    TPxMViewLoader(const TPxMViewLoader&) = delete;
    TPxMViewLoader& operator=(const TPxMViewLoader&) = delete;
    TPxImageMView* GetView() const { return FView; }

private:
    TPxImageMView* FView;
};
