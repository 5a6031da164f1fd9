// Small device helpers shared by the framework's drawing units.
#pragma once

#include "d3d8/d3d8.h"

#include <string>

// The two errors CreateVertexBuffer raises.
extern const char* const kCreateVertexBufferError;  // "CreateVertexBuffer: Error create Vertexbuffer"
extern const char* const kLockVertexBufferError;    // "CreateVertexBuffer: Error lock Vertexbuffer"

/// @brief Releases what Buffer held, creates a vertex buffer of Length bytes with the usage,
/// vertex format and pool given and, when Data is given, copies Length bytes of it into the
/// whole buffer. Raises vcl::Exception with one of the two messages above when the device
/// refuses the buffer or the lock fails; Buffer is then empty (a buffer made before a failed
/// lock is released, not leaked).
void CreateVertexBuffer(IDirect3DDevice8* Device, DWORD Usage, DWORD VertexFormat, IDirect3DVertexBuffer8*& Buffer,
                        UINT Length, const void* Data, D3DPOOL Pool);
