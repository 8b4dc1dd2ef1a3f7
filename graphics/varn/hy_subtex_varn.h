// The sub-texture server: queues level uploads and sends them a few rows per
// run within a texel budget, so large textures stream in over frames without
// a frame spike. A deferral on the main thread, not a thread.
#pragma once

#include <cstdint>

typedef int NNE_BOOL;

class CSubTexServer {
public:
    // One level of one face; the queue owns it.
    struct SRequest {
        int compressed;           // 1 for S3TC data
        uint32_t name;            // GL texture name: the key of IsReady and Delete
        uint32_t target;          // GL_TEXTURE_2D or a cube face
        int level;
        int width;
        int height;
        uint32_t internalFormat;
        uint32_t format;
        uint32_t type;
        int unitSize;             // bytes per texel, or bits per texel when compressed
        const uint8_t* data;      // next bytes to send
        int rowsDone;             // -1 before the level's storage exists
        SRequest* prev;
        SRequest* next;
    };

    CSubTexServer();
    ~CSubTexServer();

    // One run: a budget of step texels, spent request by request.
    void Exec();
    // Runs until the queue is empty.
    void Flush();
    // step = the argument, or 1 when it is 0 or less; returns the argument.
    int SetStep(int step);
    void SetActive(NNE_BOOL active);
    NNE_BOOL IsActive() const;
    // 0 while a request for the name is queued, else 1.
    int IsReady(unsigned name) const;
    // Removes and frees every queued request for the name.
    void Delete(unsigned name);
    void DebugDisp(int x, int y) const;
    // Appends a copy (links cleared) at the tail; the copy, or null when it
    // cannot be allocated.
    SRequest* Request(const SRequest& request);

    int GetStep() const { return m_step; }
    const SRequest* GetHead() const { return m_head; }

private:
    void _subExec();
    void _unlink(SRequest* request);

    NNE_BOOL m_active;
    SRequest* m_head;
    SRequest* m_tail;
    int m_step;
    int m_budget;
};

// The one server (created by am1TexInit) and the functions over it; without
// a server they do nothing, IsReady gives 1 and IsActive 0.
CSubTexServer* am1TexInit();
void am1TexExit();
void am1TexExec();
void am1TexFlush();
int am1TexSetStep(int step);
void am1TexSetActive(NNE_BOOL active);
NNE_BOOL am1TexIsActive();
int am1TexIsReady(unsigned name);
void am1TexDelete(unsigned name);
void am1TexDebugDisp(int x, int y);
// Queue an uncompressed or compressed level upload (border not used); 1, or
// 0 when there is no server or no memory for the request.
int am1TexTexImage2D(unsigned name, unsigned target, int level, int internalFormat, int width, int height,
                     int border, unsigned format, unsigned type, int bytesPerTexel, const void* pixels);
int am1TexCompressedTexImage2D(unsigned name, unsigned target, int level, int internalFormat, int width, int height,
                               int border, int bitsPerTexel, const void* data);
// The current server, or null.
CSubTexServer* am1TexGetServer();
