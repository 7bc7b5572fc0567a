/*
 * Runs every Still Image call on one worker thread that has its own message queue and COM
 * apartment. Call posts a request and a per-caller event to the worker, Run's message loop hands
 * the request to Execute, and the caller sleeps until the event is set with the result. Start must
 * succeed before any Call; Stop ends the loop, frees sti.dll and forgets the instance. SendCdb
 * wraps a command block into escape STI_ESCAPE_CDB in one of two layouts chosen by
 * UseBufferedForm, and on a failed status it fetches the sense with a nested command.
 */
#include "CStiThread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "../platform/sti/StiCdb.h"
#include "CStiDevice.h"

namespace
{
// Lives on Start's stack; Start waits for the event before returning, so the worker's pointer to
// it stays valid while the worker reads it.
struct StartArgs
{
    CStiThread* thread;
    HANDLE event;
};

typedef BOOL (*PFN_IsWow64Process)(HANDLE, PBOOL);

template <class F> F ProcAs(FARPROC p)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

// Puts a marker byte at both ends of a read area and every 512 bytes from offset 256; areas under
// 512 bytes get none. For 1024 bytes the marks fall at 0, 256 and 1023.
void MarkReadArea(BYTE* area, int length)
{
    if (length < 512)
        return;
    area[0] = 0x62;
    area[length - 1] = 0x62;
    for (int at = 256; at < length - 256; at += 512)
        area[at] = 0x62;
}

// What a fresh zero-filled, marked read area holds in [from, length).
void ResetReadTail(BYTE* area, int from, int length)
{
    // Example: length 1024 and from 300 zero bytes 300 to 1023 and re-mark only 1023, since the
    // marks at 0 and 256 lie before from.
    if (from >= length)
        return;
    std::memset(area + from, 0, size_t(length - from));
    if (length < 512)
        return;
    auto mark = [&](int at)
    {
        if (at >= from)
            area[at] = 0x62;
    };
    mark(0);
    mark(length - 1);
    for (int at = 256; at < length - 256; at += 512)
        mark(at);
}

// The wake-up event of a calling thread, made at its first call and closed when the thread ends.
struct CallEvent
{
    HANDLE handle = NULL;
    ~CallEvent()
    {
        if (handle)
            CloseHandle(handle);
    }
};
thread_local CallEvent t_callEvent;

// The escape blocks of a calling thread, kept from one command to the next. A block grown past this
// is given back after the command.
const size_t kKeptEscapeBytes = size_t(4) << 20;
struct EscapeBuffers
{
    std::vector<BYTE> in;
    std::vector<BYTE> out;
};
thread_local EscapeBuffers t_escape;

// Grows but never shrinks, so the buffer may hold more than n bytes; callers clear only the parts
// they use.
BYTE* Reserve(std::vector<BYTE>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
    return v.data();
}

void GiveBackLarge(std::vector<BYTE>& v)
{
    if (v.capacity() > kKeptEscapeBytes)
        std::vector<BYTE>().swap(v);
}
} // namespace

CStiThread::CStiThread() = default;

CStiThread::~CStiThread()
{
    Stop();
}

BOOL CStiThread::Start()
{
    if (m_hThread)
        return TRUE;
    if (!m_hSti)
    {
        m_hSti = LoadLibraryA("sti.dll");
        if (!m_hSti)
            return FALSE;
    }
    HANDLE started = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (!started)
        return FALSE;
    StartArgs args = {this, started};
    unsigned id = 0;
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &CStiThread::ThreadProc, &args, 0, &id));
    if (!m_hThread)
    {
        CloseHandle(started);
        return FALSE;
    }
    m_dwThreadId = id;
    // Waiting here keeps args alive for the worker and makes sure the worker's queue exists before
    // the first Call posts to it.
    WaitForSingleObject(started, INFINITE);
    CloseHandle(started);
    return TRUE;
}

unsigned __stdcall CStiThread::ThreadProc(void* param)
{
    StartArgs* args = static_cast<StartArgs*>(param);
    args->thread->Run(args->event);
    return 0;
}

void CStiThread::Run(HANDLE startEvent)
{
    MSG msg;
    // PeekMessage makes Windows create this thread's message queue, without which
    // PostThreadMessage to it fails; it must come before SetEvent.
    PeekMessageA(&msg, NULL, WM_USER, WM_USER, PM_NOREMOVE);
    CoInitialize(NULL);
    SetEvent(startEvent);
    while (GetMessageA(&msg, NULL, 0, 0))
    {
        // Only thread messages, with no window, carry requests or the quit; everything else goes
        // through normal dispatch.
        if (msg.hwnd == NULL && msg.message == WM_STI_QUIT)
            PostQuitMessage(0);
        else if (msg.hwnd == NULL && msg.message == WM_STI_REQUEST)
            Dispatch(reinterpret_cast<tagSTIPOST*>(msg.lParam));
        else
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // A request posted behind the quit must not leave its caller waiting.
    while (PeekMessageA(&msg, NULL, WM_STI_REQUEST, WM_STI_REQUEST, PM_REMOVE))
    {
        tagSTIPOST* post = reinterpret_cast<tagSTIPOST*>(msg.lParam);
        // The post lives on the waiting caller's stack, so it is written before the event is set
        // and not touched afterwards.
        post->hr = E_FAIL;
        SetEvent(post->hEvent);
    }
    CoUninitialize();
}

HRESULT CStiThread::Call(tagSTIREQUEST* request)
{
    // A reference to this thread's own handle, so the event created here is kept for the thread's
    // later calls.
    HANDLE& done = t_callEvent.handle;
    if (!done)
        done = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (!done)
        return E_FAIL;
    // Manual-reset, so it is reset before each call; otherwise a signal left from the last call
    // would end the wait at once.
    ResetEvent(done);
    // post.hr starts as E_FAIL, which is what the caller gets when PostThreadMessage fails, for
    // example when the worker is not running.
    tagSTIPOST post = {request, done, E_FAIL};
    if (PostThreadMessageA(m_dwThreadId, WM_STI_REQUEST, 0, reinterpret_cast<LPARAM>(&post)))
        WaitForSingleObject(done, INFINITE);
    return post.hr;
}

void CStiThread::Dispatch(tagSTIPOST* post)
{
    // The result is stored before the event is set; once the event is set, the caller may return
    // and its stack-held post is gone.
    post->hr = Execute(*post->pRequest);
    SetEvent(post->hEvent);
}

HRESULT CStiThread::Execute(tagSTIREQUEST& r)
{
    const DWORD_PTR* a = r.dwArg;
    // Request types from STIREQ_GET_DEVICE_LIST to STIREQ_REFRESH_BUS need the instance, and those
    // from STIREQ_RELEASE_DEVICE to STIREQ_ESCAPE need a device; both checks go by the numeric
    // order of the type values.
    if (r.nType >= STIREQ_GET_DEVICE_LIST && r.nType <= STIREQ_REFRESH_BUS && !m_pSti)
        return E_FAIL;
    if (r.nType >= STIREQ_RELEASE_DEVICE && r.nType <= STIREQ_ESCAPE && !r.pDevice)
        return E_FAIL;
    switch (r.nType)
    {
    case STIREQ_CREATE_INSTANCE:
    {
        if (!m_hSti)
            return TYPE_E_CANTLOADLIBRARY;
        auto create = ProcAs<PFN_StiCreateInstanceW>(::GetProcAddress(m_hSti, "StiCreateInstanceW"));
        if (!create)
            return TYPE_E_DLLFUNCTIONNOTFOUND;
        // Writes m_pSti on the worker; GetStillImage reads it after Call has returned.
        return create(reinterpret_cast<HINSTANCE>(a[0]), STI_VERSION, &m_pSti, NULL);
    }
    case STIREQ_RELEASE_INSTANCE:
        if (!m_pSti)
            return E_FAIL;
        m_pSti->Release();
        m_pSti = NULL;
        return S_OK;
    case STIREQ_GET_DEVICE_LIST:
        return m_pSti->GetDeviceList(DWORD(a[0]), DWORD(a[1]), reinterpret_cast<DWORD*>(a[2]),
                                     reinterpret_cast<LPVOID*>(a[3]));
    case STIREQ_GET_DEVICE_INFO:
        return m_pSti->GetDeviceInfo(reinterpret_cast<LPWSTR>(a[0]), reinterpret_cast<LPVOID*>(a[1]));
    case STIREQ_CREATE_DEVICE:
        // a[1] is where the new device pointer goes; without it there is nowhere to return the
        // device.
        if (!a[1])
            return E_POINTER;
        return m_pSti->CreateDevice(reinterpret_cast<LPWSTR>(a[0]), STI_DEVICE_CREATE_BOTH,
                                    reinterpret_cast<IStiDevice**>(a[1]), NULL);
    case STIREQ_GET_DEVICE_VALUE:
        return m_pSti->GetDeviceValue(reinterpret_cast<LPWSTR>(a[0]), reinterpret_cast<LPWSTR>(a[1]),
                                      reinterpret_cast<LPDWORD>(a[2]), reinterpret_cast<LPBYTE>(a[3]),
                                      reinterpret_cast<LPDWORD>(a[4]));
    case STIREQ_SET_DEVICE_VALUE:
        return m_pSti->SetDeviceValue(reinterpret_cast<LPWSTR>(a[0]), reinterpret_cast<LPWSTR>(a[1]),
                                      DWORD(a[2]), reinterpret_cast<LPBYTE>(a[3]), DWORD(a[4]));
    case STIREQ_GET_LAUNCH_INFO:
        return m_pSti->GetSTILaunchInformation(reinterpret_cast<LPWSTR>(a[0]), reinterpret_cast<DWORD*>(a[1]),
                                               reinterpret_cast<LPWSTR>(a[2]));
    case STIREQ_REGISTER_LAUNCH:
        return m_pSti->RegisterLaunchApplication(reinterpret_cast<LPWSTR>(a[0]),
                                                 reinterpret_cast<LPWSTR>(a[1]));
    case STIREQ_UNREGISTER_LAUNCH:
        return m_pSti->UnregisterLaunchApplication(reinterpret_cast<LPWSTR>(a[0]));
    case STIREQ_REFRESH_BUS:
        return m_pSti->RefreshDeviceBus(reinterpret_cast<LPWSTR>(a[0]));
    case STIREQ_RELEASE_DEVICE:
        // The device's COM reference is dropped on the worker, the same thread that created it.
        r.pDevice->Release();
        return S_OK;
    case STIREQ_LOCK:
        return r.pDevice->LockDevice(DWORD(a[0]));
    case STIREQ_UNLOCK:
        return r.pDevice->UnLockDevice();
    case STIREQ_ESCAPE:
        return r.pDevice->Escape(DWORD(a[0]), reinterpret_cast<LPVOID>(a[1]), DWORD(a[2]),
                                 reinterpret_cast<LPVOID>(a[3]), DWORD(a[4]),
                                 reinterpret_cast<LPDWORD>(a[5]));
    default:
        return E_FAIL;
    }
}

void CStiThread::Stop()
{
    if (m_hThread)
    {
        // Requests queued before the quit are served first; any queued after it get E_FAIL.
        if (PostThreadMessageA(m_dwThreadId, WM_STI_QUIT, 0, 0))
        {
            // Bounded: a device that never answers must not hang the caller for ever.
            if (WaitForSingleObject(m_hThread, STOP_WAIT_MS) != WAIT_OBJECT_0)
                TerminateThread(m_hThread, DWORD(-1));
        }
        else
        {
            // If the quit cannot be posted, the thread is ended without running its cleanup.
            TerminateThread(m_hThread, DWORD(-1));
            Sleep(1000);
        }
        CloseHandle(m_hThread);
    }
    if (m_hSti)
        FreeLibrary(m_hSti);
    m_hSti = NULL;
    m_hThread = NULL;
    m_dwThreadId = 0;
    // m_pSti is only forgotten here, not released; releasing it is the job of the
    // STIREQ_RELEASE_INSTANCE request.
    m_pSti = NULL;
}

// Looked up on every call; a missing IsWow64Process or a failing call counts as not WOW64, which
// selects the unbuffered form.
BOOL CStiThread::UseBufferedForm()
{
    HMODULE kernel = GetModuleHandleA("kernel32");
    auto isWow64 = kernel ? ProcAs<PFN_IsWow64Process>(::GetProcAddress(kernel, "IsWow64Process")) : NULL;
    BOOL wow64 = FALSE;
    if (!isWow64 || !isWow64(GetCurrentProcess(), &wow64))
        return FALSE;
    return wow64;
}

HRESULT CStiThread::SendCdb(CStiDevice* device, const BYTE* cdb, int cdbLength, void* data, int dataLength,
                            BYTE* sense, BOOL write)
{
    // Per thread: another thread's failure while this one fetches its sense still gets its own sense.
    static thread_local BOOL t_inSense = FALSE;
    BYTE status[STICDB_STATUS_SIZE] = {};
    // The CDB length is kept within 0 to STICDB_MAX_CDB, and a missing buffer or a negative size
    // becomes a transfer of zero bytes with direction none.
    const int length = std::clamp(cdbLength, 0, STICDB_MAX_CDB);
    if (!data || dataLength < 0)
        dataLength = 0;
    const DWORD dir = !data ? STICDB_DIR_NONE : write ? STICDB_DIR_OUT : STICDB_DIR_IN;
    DWORD actual = 0;
    if (UseBufferedForm())
    {
        // A write of more than 4 bytes sends its data after the header, and anything else sends
        // just a tagSTICDB. A read asks for its data after the status block, and the out block is
        // never smaller than a tagSTICDBSTATUS.
        const size_t inSize = (dir == STICDB_DIR_OUT && dataLength > 4)
                                  ? size_t(dataLength) + STICDB_HEADER_SIZE
                                  : sizeof(tagSTICDB);
        const size_t outSize =
            dir == STICDB_DIR_IN
                ? std::max<size_t>(size_t(dataLength) + STICDB_STATUS_SIZE, sizeof(tagSTICDBSTATUS))
                : sizeof(tagSTICDBSTATUS);
        BYTE* in;
        BYTE* out;
        try
        {
            in = Reserve(t_escape.in, inSize);
            out = Reserve(t_escape.out, outSize);
        }
        catch (const std::bad_alloc&)
        {
            return E_FAIL;
        }
        // Only what a command reads is cleared: the header, the status block, the pad of a short
        // in-block; the write data overwrites its area and the read area is put right afterwards.
        tagSTICDB head = {};
        head.dwDirection = dir;
        std::memcpy(head.bCdb, cdb, size_t(length));
        head.wCdbLength = WORD(length);
        head.dwDataLength = DWORD(dataLength);
        // Only STICDB_HEADER_SIZE bytes of the header go into the in block, and the write data
        // follows it directly.
        std::memcpy(in, &head, STICDB_HEADER_SIZE);
        const size_t written = dir == STICDB_DIR_OUT ? size_t(dataLength) : 0;
        if (written)
            std::memcpy(in + STICDB_HEADER_SIZE, data, written);
        // Clears the rest of the in block, such as the pad of a short block or everything after
        // the header for a read.
        std::memset(in + STICDB_HEADER_SIZE + written, 0, inSize - STICDB_HEADER_SIZE - written);
        std::memset(out, 0, STICDB_STATUS_SIZE);
        const size_t readArea = outSize - STICDB_STATUS_SIZE;
        const size_t readData = dir == STICDB_DIR_IN ? size_t(dataLength) : 0;
        // The read area starts with the marked pattern, and the bytes beyond dataLength, up to
        // outSize, are zeroed.
        if (readData)
            MarkReadArea(out + STICDB_STATUS_SIZE, dataLength);
        std::memset(out + STICDB_STATUS_SIZE + readData, 0, readArea - readData);
        actual = 0; // a call that never reached the device delivered nothing
        device->Escape(STI_ESCAPE_CDB, in, DWORD(inSize), out, DWORD(outSize), &actual);
        // The status is copied out of the reused buffer before GiveBackLarge may free it.
        std::memcpy(status, out, sizeof status);
        if (readData)
        {
            // Bytes the device did not deliver read as in a fresh zero-filled, marked block.
            const DWORD moved = actual > STICDB_STATUS_SIZE ? actual - STICDB_STATUS_SIZE : 0;
            // Example: an actual of STICDB_STATUS_SIZE + 100 for a 64-byte read delivers 64 bytes;
            // an actual at or below STICDB_STATUS_SIZE delivers none, and the whole buffer gets
            // the reset pattern.
            const int delivered = int(std::min<DWORD>(moved, DWORD(dataLength)));
            std::memcpy(data, out + STICDB_STATUS_SIZE, size_t(delivered));
            ResetReadTail(static_cast<BYTE*>(data), delivered, dataLength);
        }
        GiveBackLarge(t_escape.in);
        GiveBackLarge(t_escape.out);
    }
    else
    {
        tagSTICDBPTR block = {};
        block.dwDirection = dir;
        std::memcpy(block.bCdb, cdb, size_t(length));
        block.wCdbLength = WORD(length);
        block.dwDataLength = DWORD(dataLength);
        // Both the 32-bit copies and the native pointers of the data and status areas are filled,
        // and the device writes the status straight into the local status array.
        block.dwData32 = DWORD(reinterpret_cast<uintptr_t>(data));
        block.dwStatus32 = DWORD(reinterpret_cast<uintptr_t>(status));
        block.pData = data;
        block.pStatus = status;
        device->Escape(STI_ESCAPE_CDB, &block, 0, NULL, 0, &actual);
    }
    DWORD result;
    std::memcpy(&result, status, sizeof result);
    if (result == STICDB_STATUS_GOOD)
        return S_OK;
    // The nested REQUEST SENSE runs with t_inSense set and sense NULL, so it answers S_OK whatever
    // its status and never recurses.
    if (t_inSense || !sense)
        return S_OK;
    static const BYTE requestSense[6] = {0x03, 0x00, 0x00, 0x00, 0x0E, 0x00};
    // A sense that cannot be read must not show the previous command's sense.
    std::memset(sense, 0, 14);
    t_inSense = TRUE;
    // Reads into the caller's sense buffer; the result of this nested call is not checked, and the
    // outer command answers E_FAIL either way.
    SendCdb(device, requestSense, 6, sense, 14, NULL, FALSE);
    t_inSense = FALSE;
    return E_FAIL;
}
