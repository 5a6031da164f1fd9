#include "u_rkHelperFunctions.h"

#include "vcl/Exceptions.h"

#include <cstring>

const char* const kCreateVertexBufferError = "CreateVertexBuffer: Error create Vertexbuffer";
const char* const kLockVertexBufferError = "CreateVertexBuffer: Error lock Vertexbuffer";

void CreateVertexBuffer(IDirect3DDevice8* Device, DWORD Usage, DWORD VertexFormat, IDirect3DVertexBuffer8*& Buffer,
                        UINT Length, const void* Data, D3DPOOL Pool) {
    if (Buffer) {
        Buffer->Release();
        Buffer = nullptr;
    }
    IDirect3DVertexBuffer8* made = nullptr;
    if (!Device || FAILED(Device->CreateVertexBuffer(Length, Usage, VertexFormat, Pool, &made)) || !made)
        throw vcl::Exception(kCreateVertexBufferError);
    if (Data) {
        BYTE* bits = nullptr;
        if (FAILED(made->Lock(0, 0, &bits, 0)) || !bits) {
            made->Release();
            throw vcl::Exception(kLockVertexBufferError);
        }
        std::memcpy(bits, Data, Length);
        made->Unlock();
    }
    Buffer = made;
}
