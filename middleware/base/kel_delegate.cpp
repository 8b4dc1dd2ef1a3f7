/*
 * Runs one function call at a time on a worker thread, or on the caller's thread if that gets
 * there first. TryBeginInvoke stores the call, marks it pending and signals; the worker then runs
 * it through _runRequest, which EndInvoke also uses, and the request section lets just one of them
 * do so. Public calls are serialised by callCs_, which is taken before requestCs_. Errors from
 * either thread collect in error_ until a public call hands them out. The activity counters and
 * callback are shared by all delegates.
 */
#include "middleware/base/kel_delegate.h"

#include <cerrno>
#include <mutex>
#include <sched.h>
#include <unistd.h>

static const char keldlg_build[] = "\nKEL Delegate/VARENHOLT_JR Ver.0.86.01 Build:Aug  1 2008 15:14:20\n";
static std::atomic<const char*> keldlg_version{nullptr};

const char* kelDelegate_GetVersionInformation() { return keldlg_version.load(std::memory_order_relaxed); }

static std::atomic<uint32_t> keldlg_pending{0};
static std::atomic<uint32_t> keldlg_finished{0};
// The callback and its argument change together under the lock; a request
// reads the flag alone while none is set, without taking the lock.
static std::mutex keldlg_activity_lock;
static std::atomic<bool> keldlg_activity_set{false};
static KelDelegateActivityFunc keldlg_activity_fn = nullptr;
static void* keldlg_activity_arg = nullptr;

static void _kelDelegateActivity()
{
    if (!keldlg_activity_set.load(std::memory_order_acquire))
        return;
    // Copied under the lock and called outside it, so the callback may itself call
    // SetActivityCallback. A callback just replaced can still be about to run, so its argument
    // must stay valid for that time.
    KelDelegateActivityFunc fn;
    void* arg;
    {
        std::lock_guard<std::mutex> g(keldlg_activity_lock);
        fn = keldlg_activity_fn;
        arg = keldlg_activity_arg;
    }
    if (fn != nullptr)
        fn(arg);
}

void KelDelegate::GetActivity(uint32_t* pending, uint32_t* finished)
{
    // The finished count first: a request counted as pending here has not
    // been counted as finished before it.
    const uint32_t f = keldlg_finished.load();
    const uint32_t p = keldlg_pending.load();
    if (pending != nullptr)
        *pending = p;
    if (finished != nullptr)
        *finished = f;
}

void KelDelegate::SetActivityCallback(KelDelegateActivityFunc function, void* argument)
{
    std::lock_guard<std::mutex> g(keldlg_activity_lock);
    keldlg_activity_fn = function;
    keldlg_activity_arg = argument;
    keldlg_activity_set.store(function != nullptr, std::memory_order_release);
}

void KelDelegate::Initialize(KelError& err)
{
    keldlg_version.store(keldlg_build, std::memory_order_relaxed);
    err = KEL_ERR_NONE;
}

void KelDelegate::Finalize(KelError& err) { err = KEL_ERR_NONE; }

KelDelegate* KelDelegate::Create(_kelheap_struct* heap, KelError& err) { return KelDelegateLinux::Create(heap, err); }

KelDelegateLinux::KelDelegateLinux()
    : error_(0), callCs_(nullptr), requestCs_(nullptr), thread_(0), status_(KEL_DELEGATE_IDLE), function_(nullptr),
      argument_(nullptr), requestId_(0), started_(0), terminate_(0), ended_(0), mutexMade_(false), condMade_(false)
{
}

// Each step runs only if those before it succeeded, and the thread comes last because it uses
// everything else. On failure _teardown tells what was made from the null pointers, the two made
// flags and a zero thread_.
KelDelegateLinux* KelDelegateLinux::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    KelDelegateLinux* d = new (heap, KEL_HEAP_TYPE_FIX, "KelDelegateLinux", 4) KelDelegateLinux();
    if (d == nullptr) {
        kelErr_Notify(0, "E2006082001:Can not allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    KelError e;
    d->callCs_ = KelCsObj::Create(heap, e);
    if (d->callCs_ == nullptr) {
        kelErr_Notify(0, "E2006082002:Can not create critical section.");
        err = KEL_ERR_FAILURE;
    }
    if (err == KEL_ERR_NONE) {
        d->requestCs_ = KelCsObj::Create(heap, e);
        if (d->requestCs_ == nullptr) {
            kelErr_Notify(0, "E2006082003:Can not create critical section.");
            err = KEL_ERR_FAILURE;
        }
    }
    if (err == KEL_ERR_NONE) {
        d->mutexMade_ = pthread_mutex_init(&d->wakeMutex_, nullptr) == 0;
        if (!d->mutexMade_) {
            kelErr_Notify(0, "E2004112601:Can not initialize mutex.");
            err = KEL_ERR_FAILURE;
        }
    }
    if (err == KEL_ERR_NONE) {
        d->condMade_ = pthread_cond_init(&d->wakeCond_, nullptr) == 0;
        if (!d->condMade_) {
            kelErr_Notify(0, "E2005051001:Can not initialize cond.");
            err = KEL_ERR_FAILURE;
        }
    }
    if (err == KEL_ERR_NONE && pthread_create(&d->thread_, nullptr, _threadMain, d) != 0) {
        // The id is undefined after a failed create, and _teardown takes 0 to mean there is no
        // worker to join.
        d->thread_ = 0;
        kelErr_Notify(0, "E2004112603:Can not create thread.");
        err = KEL_ERR_FAILURE;
    }
    if (err != KEL_ERR_NONE) {
        d->_teardown();
        return nullptr;
    }
    // The worker tells its start under the wake-up mutex.
    pthread_mutex_lock(&d->wakeMutex_);
    while (d->started_.load() == 0)
        pthread_cond_wait(&d->wakeCond_, &d->wakeMutex_);
    pthread_mutex_unlock(&d->wakeMutex_);
    return d;
}

void* KelDelegateLinux::_threadMain(void* self)
{
    static_cast<KelDelegateLinux*>(self)->_process();
    return nullptr;
}

// The worker sleeps until a request is pending or it is told to end. The wait
// tests its condition under the wake-up mutex, so a signal given before the
// worker waits is not lost; callers still re-signal and EndInvoke still runs a
// pending request itself.
void KelDelegateLinux::_process()
{
    pthread_mutex_lock(&wakeMutex_);
    started_.store(1);
    pthread_cond_broadcast(&wakeCond_);
    pthread_mutex_unlock(&wakeMutex_);
    for (;;) {
        pthread_mutex_lock(&wakeMutex_);
        while (terminate_.load() == 0 && status_.load() != KEL_DELEGATE_PENDING)
            pthread_cond_wait(&wakeCond_, &wakeMutex_);
        // Released before the request runs, so callers can take it to signal while the function is
        // busy.
        pthread_mutex_unlock(&wakeMutex_);
        // Termination wins over a pending request, which is why Destroy runs that request before
        // stopping the worker.
        if (terminate_.load() != 0)
            break;
        _runRequest();
    }
    ended_.store(1);
}

void KelDelegateLinux::_noteError(int32_t code, const char* message)
{
    kelErr_Notify(0, message);
    int32_t none = 0;
    // Stores the code only if error_ is still 0: the first error is kept until _finish takes it,
    // later ones are just notified.
    error_.compare_exchange_strong(none, code);
}

void KelDelegateLinux::_runRequest()
{
    KelError e;
    requestCs_->Enter(e);
    if (e != KEL_ERR_NONE) {
        _noteError(e, "E2006082013:CriticalSection object has broken.");
        return;
    }
    bool ran = false;
    // Tested again inside the section, because another thread may have run the request while this
    // one waited to enter.
    if (status_.load() == KEL_DELEGATE_PENDING) {
        function_(argument_);
        // Idle only after the function has returned, so while it runs TryBeginInvoke gives -1 and
        // IsCompleted gives 0 for its id.
        status_.store(KEL_DELEGATE_IDLE);
        keldlg_finished.fetch_add(1);
        keldlg_pending.fetch_sub(1);
        ran = true;
    }
    requestCs_->Leave(e);
    if (e != KEL_ERR_NONE)
        _noteError(e, "E2006082014:CriticalSection object has broken.");
    if (ran)
        _kelDelegateActivity();
}

void KelDelegateLinux::_signal()
{
    pthread_mutex_lock(&wakeMutex_);
    pthread_cond_signal(&wakeCond_);
    pthread_mutex_unlock(&wakeMutex_);
}

void KelDelegateLinux::_enterCall()
{
    KelError e;
    callCs_->Enter(e);
    if (e != KEL_ERR_NONE)
        _noteError(e, "E2006082011:CriticalSection object has broken.");
}

void KelDelegateLinux::_leaveCall()
{
    KelError e;
    callCs_->Leave(e);
    if (e != KEL_ERR_NONE)
        _noteError(e, "E2006082012:CriticalSection object has broken.");
}

// Hands the sticky error to the caller and clears it.
void KelDelegateLinux::_finish(KelError& err) { err = error_.exchange(0); }

int32_t KelDelegateLinux::TryBeginInvoke(KelDelegateFunc function, void* argument, KelError& err)
{
    _enterCall();
    int32_t id = -1;
    if (status_.load() != KEL_DELEGATE_PENDING) {
        KelError e;
        // The status turns idle before _runRequest leaves this section, so entering waits until
        // that run is fully counted. Holding it also keeps the worker from running a half-written
        // request.
        requestCs_->Enter(e);
        if (e != KEL_ERR_NONE)
            _noteError(e, "E2006082013:CriticalSection object has broken.");
        function_ = function;
        argument_ = argument;
        // Ids run from 1 to 2147483646 and then start at 1 again, so neither 0, the initial value,
        // nor -1 is handed out.
        id = requestId_.load() >= 2147483646 ? 1 : requestId_.load() + 1;
        requestId_.store(id);
        keldlg_pending.fetch_add(1);
        status_.store(KEL_DELEGATE_PENDING);
        requestCs_->Leave(e);
        if (e != KEL_ERR_NONE)
            _noteError(e, "E2006082014:CriticalSection object has broken.");
        _signal();
    }
    _leaveCall();
    _finish(err);
    return id;
}

void KelDelegateLinux::EndInvoke(int32_t id, KelError& err)
{
    _enterCall();
    // If the worker is already in the function, _runRequest blocks on the request section until it
    // ends and then finds nothing pending; otherwise the function runs here. An older id returns
    // at once, since a newer request is accepted only after the older one has run.
    if (id == requestId_.load() && status_.load() == KEL_DELEGATE_PENDING)
        _runRequest();
    _leaveCall();
    _finish(err);
}

int32_t KelDelegateLinux::IsCompleted(int32_t id, KelError& err)
{
    _enterCall();
    // An id that is not current counts as done, including the -1 of a refused TryBeginInvoke.
    int32_t done = 1;
    if (id == requestId_.load() && status_.load() != KEL_DELEGATE_IDLE) {
        _signal();
        done = 0;
    }
    _leaveCall();
    _finish(err);
    return done;
}

int32_t KelDelegateLinux::GetStatus(KelError& err)
{
    _enterCall();
    int32_t s = status_.load();
    if (s == KEL_DELEGATE_PENDING)
        _signal();
    _leaveCall();
    _finish(err);
    return s;
}

// Returns with the call section held, so other threads' calls on this delegate block until the
// same thread calls Unlock. The holder can go on calling, as the section is recursive, and the
// worker can still run a request.
void KelDelegateLinux::Lock(KelError& err)
{
    _enterCall();
    _finish(err);
}

void KelDelegateLinux::Unlock(KelError& err)
{
    _leaveCall();
    _finish(err);
}

void KelDelegateLinux::GetSchedParam(int32_t* policy, int32_t* priority, KelError& err)
{
    _enterCall();
    int pol = 0;
    sched_param sp = {};
    // On failure the outputs are left untouched.
    if (pthread_getschedparam(thread_, &pol, &sp) != 0) {
        _noteError(KEL_ERR_FAILURE, "E2006083001:Can not get scheduling parameter.");
    } else {
        if (policy)
            *policy = pol;
        if (priority)
            *priority = sp.sched_priority;
    }
    _leaveCall();
    _finish(err);
}

void KelDelegateLinux::SetSchedParam(int32_t policy, int32_t priority, KelError& err)
{
    _enterCall();
    sched_param sp = {};
    sp.sched_priority = priority;
    pthread_setschedparam(thread_, policy, &sp);
    _leaveCall();
    _finish(err);
}

// Stops the worker (when there is one) and releases everything Create made.
void KelDelegateLinux::_teardown()
{
    if (thread_ != 0) {
        // The worker tests the flag under the wake-up mutex before it waits,
        // so one signal ends it; the join waits for its end.
        terminate_.store(1);
        _signal();
        pthread_join(thread_, nullptr);
        thread_ = 0;
    }
    if (mutexMade_)
        while (pthread_mutex_destroy(&wakeMutex_) == EBUSY)
            usleep(20000);
    if (condMade_)
        while (pthread_cond_destroy(&wakeCond_) == EBUSY)
            usleep(20000);
    KelError e;
    if (requestCs_)
        requestCs_->Destroy(e);
    if (callCs_)
        callCs_->Destroy(e);
    // Frees the block through the heap kept behind the object, so no member may be touched after
    // this.
    delete this;
}

void KelDelegateLinux::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    // Errors of this last request go to a local, so err stays KEL_ERR_NONE. No other thread may be
    // using the delegate, which is gone on return.
    if (status_.load() == KEL_DELEGATE_PENDING) {
        KelError e;
        EndInvoke(requestId_.load(), e);
    }
    _teardown();
}
