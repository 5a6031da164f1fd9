// Draws that a client of the device holds back to send them together (the D3DX sprite and font
// objects gather their quads): the device has the holder send them before it takes any other
// call, so that the picture, the states any caller reads and every resource come out exactly
// as if each draw had been sent at once.
#pragma once

#include "d3d8/d3d8.h"

struct ID3D8HeldDraws {
    // Sends what is held. The device has already dropped the holder, so the holder's own calls
    // reach the device directly; it registers again for what it holds later.
    virtual void SendHeldDraws() = 0;

protected:
    ~ID3D8HeldDraws() = default;
};

// From now on `holder` holds draws for the device; another holder sends its draws first.
void D3D8HoldDraws(IDirect3DDevice8* device, ID3D8HeldDraws* holder);
// The holder holds nothing any more (it sent its draws itself, or goes away).
void D3D8DropHeldDraws(IDirect3DDevice8* device, ID3D8HeldDraws* holder);
