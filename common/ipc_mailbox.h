// The launcher's shared-memory mailbox as the browser hands it to a drawing
// (the drawing's SetIpcPtr): the launcher link's mapped block, read through
// its checked accessors. The browser and the drawing both include this, so
// that the drawing needs nothing of the browser's headers for it.
#pragma once

class IpcBillboard;

struct IpcMailbox {
    IpcBillboard* billboard = nullptr; // null while none is mapped
};
