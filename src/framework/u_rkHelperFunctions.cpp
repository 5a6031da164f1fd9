/*
 * Replaces a vertex buffer with a newly created one, optionally filled from memory, and reports
 * failure by exception.
 */
#include "u_rkHelperFunctions.h"

#include "vcl/Exceptions.h"

#include <cstring>

void CreateVertexBuffer(IDirect3DDevice8* device, DWORD usage, DWORD fvf, IDirect3DVertexBuffer8*& buffer,
                        UINT length, const void* data, D3DPOOL pool) {
    if (buffer) {
        buffer->Release();
        buffer = nullptr;
    }
    // The new buffer stays in a local until it is filled, so a throw leaves the caller's pointer
    // null and not on a half-made buffer.
    IDirect3DVertexBuffer8* created = nullptr;
    if (!device || FAILED(device->CreateVertexBuffer(length, usage, fvf, pool, &created)) || !created)
        throw vcl::Exception("CreateVertexBuffer: Error create Vertexbuffer");
    if (data) {
        BYTE* target = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        if (FAILED(created->Lock(0, 0, &target, 0)) || !target) {
            // Not handed out: nobody else would release it.
            created->Release();
            throw vcl::Exception("CreateVertexBuffer: Error lock Vertexbuffer");
        }
        std::memcpy(target, data, length);
        created->Unlock();
    }
    buffer = created;
}
