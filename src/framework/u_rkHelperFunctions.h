// Making and filling vertex buffers.
#pragma once

#include "d3d8/d3d8.h"

// Releases what `buffer` held, creates a vertex buffer of `length` bytes with the usage, vertex
// format and pool given and, when `data` is given, copies `length` bytes from it into the buffer.
// Raises vcl::Exception "CreateVertexBuffer: Error create Vertexbuffer" when the device refuses
// the buffer and "CreateVertexBuffer: Error lock Vertexbuffer" when it cannot be locked; either
// way `buffer` is left empty.
void CreateVertexBuffer(IDirect3DDevice8* device, DWORD usage, DWORD fvf, IDirect3DVertexBuffer8*& buffer,
                        UINT length, const void* data, D3DPOOL pool);
