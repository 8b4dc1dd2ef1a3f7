/*
 * Resolves a host name on a detached thread so that the page need not wait for the network.
 * GetDnsRequest stores the name in the shared State and starts the worker, GetDnsStatus is polled
 * until it gives 0, and GetDnsResult then hands out the entry. The worker copies the resolver's
 * answer into storage owned by State, which is reference-counted and so outlives whichever of
 * object and worker ends first. One object runs one look-up at a time.
 */
#include "testmode/pages/tcl_get_ip_by_name.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <resolv.h>

// Everything a look-up shares with its worker. The object and a running
// worker each hold a reference, so the object may go while a worker runs.
struct TCL_GET_IP_BY_NAME::State {
    State()
    {
        memset(name, 0, sizeof name);
        memset(&result, 0, sizeof result);
        pthread_mutex_init(&busyMutex, nullptr);
        pthread_mutex_init(&resultMutex, nullptr);
        pthread_mutex_init(&nameMutex, nullptr);
    }
    ~State()
    {
        pthread_mutex_destroy(&busyMutex);
        pthread_mutex_destroy(&resultMutex);
        pthread_mutex_destroy(&nameMutex);
    }
    char name[NAME_SIZE];
    struct hostent result;
    // The data the result points to: the name, the alias and address
    // lists and their texts and addresses.
    std::vector<char> storage;
    std::atomic<int> pending{0};  // from the request until the result is stored
    // A worker holds busyMutex for its whole run and the page only probes it; resultMutex covers
    // result and storage, nameMutex covers name. The worker takes busyMutex before either of the
    // others.
    pthread_mutex_t busyMutex;
    pthread_mutex_t resultMutex;
    pthread_mutex_t nameMutex;
};

TCL_GET_IP_BY_NAME::Resolver TCL_GET_IP_BY_NAME::m_resolver = &gethostbyname_r;

static std::atomic<int> s_runningWorkers{0};

int TCL_GET_IP_BY_NAME::GetRunningWorkers() { return s_runningWorkers.load(); }

TCL_GET_IP_BY_NAME::TCL_GET_IP_BY_NAME() : m_state(std::make_shared<State>()), m_thread(), m_threadSet(0) {}

TCL_GET_IP_BY_NAME::~TCL_GET_IP_BY_NAME() { m_threadSet = 0; }

// Busy from the request until the result is stored: the pending mark covers
// the moment before the worker holds the busy mutex.
static int _tclLookupBusy(TCL_GET_IP_BY_NAME::State* state)
{
    if (state->pending.load())
        return 1;
    // Trying the lock instead of taking it keeps the polling page from blocking.
    int result = pthread_mutex_trylock(&state->busyMutex);
    if (result == EBUSY)
        return 1;
    if (result != 0)
        return 2;
    pthread_mutex_unlock(&state->busyMutex);
    return 0;
}

int TCL_GET_IP_BY_NAME::GetDnsRequest(const char* name)
{
    // Tested before the name, so a null name during a running look-up gives 1, not -1.
    if (_tclLookupBusy(m_state.get()) == 1)
        return 1;
    if (!name)
        return -1;
    pthread_mutex_lock(&m_state->nameMutex);
    // A name longer than 255 characters is cut.
    snprintf(m_state->name, sizeof m_state->name, "%s", name);
    pthread_mutex_unlock(&m_state->nameMutex);

    // Must be set before the thread is created. Set afterwards, it could overwrite the clearing
    // done by a quick worker and leave the object busy for good.
    m_state->pending.store(1);
    // pthread_create passes a plain pointer, so the worker's reference travels in a heap-allocated
    // shared_ptr. The worker deletes it, or the failure branch below does if no thread started.
    std::shared_ptr<State>* hold = new std::shared_ptr<State>(m_state);
    s_runningWorkers.fetch_add(1);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    int created = pthread_create(&m_thread, &attributes, &GetDnsIpThreadRoutine, hold);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        s_runningWorkers.fetch_sub(1);
        delete hold;
        m_state->pending.store(0);
        return 2;
    }
    m_threadSet = 1;
    return 0;
}

int TCL_GET_IP_BY_NAME::GetDnsStatus() { return _tclLookupBusy(m_state.get()); }

// Call this once GetDnsStatus gives 0: the worker keeps resultMutex during the whole resolver
// call, so an earlier call can wait as long as the look-up takes.
void TCL_GET_IP_BY_NAME::GetDnsResult(struct hostent* out)
{
    printf("TCL_GET_IP_BY_NAME::GetDnsResult Enter\n");
    pthread_mutex_lock(&m_state->resultMutex);
    if (out)
        *out = m_state->result;
    pthread_mutex_unlock(&m_state->resultMutex);
    printf("TCL_GET_IP_BY_NAME::GetDnsResult Exit\n");
}

// Copies entry and what it points to into storage and points result at the
// copy.
static void _tclKeepEntry(const struct hostent& entry, std::vector<char>* storage, struct hostent* result)
{
    int aliases = 0, addresses = 0;
    size_t texts = entry.h_name ? strlen(entry.h_name) + 1 : 0;
    for (char** a = entry.h_aliases; a && *a; a++, aliases++)
        texts += strlen(*a) + 1;
    for (char** a = entry.h_addr_list; a && *a; a++)
        addresses++;
    size_t length = entry.h_length > 0 ? (size_t)entry.h_length : 0;
    // One block holds the alias pointers, the address pointers, the addresses and then the texts.
    // With 8-byte pointers, one alias and two 4-byte addresses, the lists take 8 * (2 + 3) = 40
    // bytes and the addresses the next 8. The extra pointer in each list is its closing null.
    size_t lists = sizeof(char*) * (size_t)(aliases + 1 + addresses + 1);
    // Sized once, before pointers into it are taken; growing it later would leave them dangling.
    storage->assign(lists + length * (size_t)addresses + texts, 0);

    char** aliasList = reinterpret_cast<char**>(storage->data());
    char** addressList = aliasList + aliases + 1;
    char* data = storage->data() + lists;
    for (int i = 0; i < addresses; i++, data += length) {
        memcpy(data, entry.h_addr_list[i], length);
        addressList[i] = data;
    }
    addressList[addresses] = nullptr;
    for (int i = 0; i < aliases; i++) {
        size_t n = strlen(entry.h_aliases[i]) + 1;
        memcpy(data, entry.h_aliases[i], n);
        aliasList[i] = data;
        data += n;
    }
    aliasList[aliases] = nullptr;
    result->h_name = nullptr;
    if (entry.h_name) {
        memcpy(data, entry.h_name, strlen(entry.h_name) + 1);
        result->h_name = data;
    }
    result->h_aliases = aliasList;
    result->h_addrtype = entry.h_addrtype;
    result->h_length = entry.h_length;
    result->h_addr_list = addressList;
}

void* TCL_GET_IP_BY_NAME::GetDnsIpThreadRoutine(void* self)
{
    std::shared_ptr<State>* hold = static_cast<std::shared_ptr<State>*>(self);
    std::shared_ptr<State> state = *hold;
    delete hold;

    pthread_mutex_lock(&state->busyMutex);
    // A local copy means nameMutex is not held while the resolver runs.
    char name[NAME_SIZE];
    pthread_mutex_lock(&state->nameMutex);
    memcpy(name, state->name, sizeof name);
    pthread_mutex_unlock(&state->nameMutex);

    pthread_mutex_lock(&state->resultMutex);
    // The old entry points into storage, so both are cleared together; a failed look-up leaves the
    // entry this way.
    memset(&state->result, 0, sizeof state->result);
    state->storage.clear();
    // Reads the resolver configuration again, so changed name servers take effect.
    res_init();
    std::vector<char> work(WORK_SIZE);
    struct hostent entry;
    struct hostent* found = nullptr;
    int error = 0;
    // gethostbyname_r can return 0 with a null result when nothing was found, so both are tested.
    // Its answer points into work, which ends with this routine, hence the deep copy.
    if (m_resolver(name, &entry, work.data(), work.size(), &found, &error) == 0 && found)
        _tclKeepEntry(*found, &state->storage, &state->result);
    // Cleared while busyMutex is still held, so the status remains 1 until the worker has released
    // it and the result is complete.
    state->pending.store(0);
    pthread_mutex_unlock(&state->resultMutex);
    pthread_mutex_unlock(&state->busyMutex);
    printf("TCL_GET_IP_BY_NAME::GetDnsIpThreadRoutine Exit\n");
    // The reference goes before the count drops, so a count of zero means no worker still holds a
    // State.
    state.reset();
    s_runningWorkers.fetch_sub(1);
    return nullptr;
}
