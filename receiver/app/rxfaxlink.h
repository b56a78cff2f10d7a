// What the main window's message viewer needs of the fax window and its decoder to take a stored fax
// picture back for editing ("Edit image"): the fax window implements it and the main window holds it
// (TRxForm::SetFaxEditor). Window thread only.
#pragma once

#include "platform/rtl/system.h"
#include "receiver/decoders/faxdecoder.h"

class TRxFaxEditor {
public:
    virtual ~TRxFaxEditor() = default;
    // Switches the fax decoder's automatic start and stop off, as the fax window's AutoButton does:
    // the decoder's AutoEnabled 0, AutoButton up and panel 3 of FaxStatusBar "Auto start and auto
    // stop are disabled".
    virtual void DisableAutoStartStop() = 0;
    // Ends a reception under way (TFaxDecoder::StopReceive).
    virtual void StopReceive() = 0;
    // Loads a stored PNG picture (a path "Messages\YYMMDD-hhmmss.PNG" that exists) into the fax
    // window's picture for slant correction, rotation and saving (TFaxDecoder::ReloadImage); a later
    // save overwrites that file. The decoder reports a file it cannot read itself.
    virtual void ReloadImage(const AnsiString& Name) = 0;
};
