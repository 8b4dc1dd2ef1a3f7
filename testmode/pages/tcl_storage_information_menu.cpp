/*
 * Shows the installed game's title, ID, program type and images, and offers to uninstall it.
 * OnEnter resets the page, and the page's OnRender reads the data once, about half a second later,
 * through setGameTitle, setGameIDModelType and setListInstalled. The uninstall item asks YES or NO
 * and calls uninstall() on TCL_STORAGE::m_this; while that pointer is null nothing is read or
 * removed. TCL_STORAGE also holds the separate erase steps. OnExit restores the first texts only
 * after an uninstall.
 */
#include "testmode/pages/tcl_storage_information_menu.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_chunk_data.h"
#include "cabinet/platform/am_disk.h"
#include "cabinet/platform/am_misc.h"
#include "cabinet/platform/am_sysdata.h"
#include "testmode/tcl/tcl_data.h"
#include "testmode/tcl/tcl_test.h"
#include "varenholt/sysroot/vh_sysroot.h"

static const char* const strModelType[] = {"CLIENT", "SERVER", "OTHER"};
static const char* const INITIAL_GAME_ID = "    ";
static const char* const INITIAL_TITLE = "\tCHECKING\t";
static const char* const INITIAL_PROGRAM_TYPE = "      ";
static const char* const GUIDE_SELECT = "SELECT WITH SERVICE AND PRESS TEST";

// Storage

TCL_STORAGE* TCL_STORAGE::m_this = nullptr;

TCL_STORAGE::TCL_STORAGE() : m_chunkErased(0) {}
TCL_STORAGE::~TCL_STORAGE() {}

// These answers describe a storage that can be read and booted but not uninstalled; a false from
// uninstall leaves the question on the page open.
bool TCL_STORAGE::uninstall() { return false; }
bool TCL_STORAGE::canUninstall() const { return false; }
bool TCL_STORAGE::canGetInformation() const { return true; }
bool TCL_STORAGE::canBootApplication() const { return true; }

void TCL_STORAGE::unmount()
{
    for (int n = 9; n >= 0; n--) {
        char mount[32], loop[32];
        snprintf(mount, sizeof mount, "/mnt/disk%d", n);
        struct stat64 st;
        // A directory's st_dev names the file system it lies on, so this test passes over disks
        // that cannot be examined or lie on the excluded device.
        if (vhSysStat(mount, &st) != 0 || st.st_dev == 0x100)
            continue;
        snprintf(loop, sizeof loop, "/dev/loop/%d", n);
        // The file system has to go before its loop device, which stays busy while mounted. With
        // -r, umount tries a read-only remount if it cannot unmount. Results are ignored, so one
        // stuck disk does not hold up the others.
        const char* const umount[] = {"umount", "-r", mount, nullptr};
        vhSysRun(umount, nullptr);
        const char* const losetup[] = {"losetup", "-d", loop, nullptr};
        vhSysRun(losetup, nullptr);
    }
}

// Deletes the first release image on the destination device. Returns 1 when it is deleted or there
// was none, and 0 on an error.
int TCL_STORAGE::eraseSectors()
{
    if (!amDiskContext.initialised)
        amDiskInit();
    // The pointer frees the memory on every return, but not the opened volume: each path after a
    // successful open has to close it.
    std::unique_ptr<AM_DISK_VOLUME> volume(new AM_DISK_VOLUME);
    amDiskVolumeInit(volume.get());
    std::string device = vhSysPath(TCL_STORAGE_RELEASE_DEVICE);
    int result = amDiskDstVolumeOpen(volume.get(), device.c_str());
    if (result < 0) {
        printf("ERROR: amDiskDstVolumeOpen: %d\n", result);
        return 0;
    }
    result = amDiskVolumeSearch(volume.get(), 0);
    if (result < 0) {
        printf("ERROR: amDiskVolumeSearch: %d\n", result);
        amDiskVolumeClose(volume.get());
        return 0;
    }
    if (volume->count == 0) {
        amDiskVolumeClose(volume.get());
        printf("INFO: No release image fount on destination device\n");
        return 1;
    }
    result = amDiskVolumeDelete(volume.get(), 0);
    // Closed before the result is examined, so success and failure share one close.
    amDiskVolumeClose(volume.get());
    if (result < 0) {
        printf("ERROR: amDiskVolumeDelete: %d\n", result);
        return 0;
    }
    return 1;
}

// Overwrites the boot ID record with zeros and passes on the write's own result, which is not the
// 1 or 0 of eraseSectors.
int TCL_STORAGE::eraseBackupRecord()
{
    AM_SYSDATAwH_BOOTIDCRC record;
    memset(&record, 0, sizeof record);
    return amBackupRecordWriteDup(&record, amSysDataRecord_BootIdCrc);
}

// Deletes the files and links directly inside path. Subdirectories stay with their contents, and a
// null or unopenable path does nothing.
void TCL_STORAGE::clearDirectory(const char* path)
{
    if (!path)
        return;
    DIR* folder = vhSysOpendir(path);
    if (!folder)
        return;
    while (struct dirent64* entry = readdir64(folder)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        std::string name = std::string(path) + "/" + entry->d_name;
        // Examined without following a link, so a link is deleted, never
        // what it points at.
        std::string resolved = vhSysPath(name.c_str());
        struct stat64 st;
        if (resolved.empty() || lstat64(resolved.c_str(), &st) != 0)
            continue;
        // The unlink takes the unresolved name, unlike lstat64 above, which is a plain system call
        // and needs the resolved path.
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            vhSysUnlink(name.c_str());
    }
    closedir(folder);
}

void TCL_STORAGE::eraseDeliveryData()
{
    // The delivery service is stopped through its init script when it is
    // installed; the system layer runs it by its name.
    struct stat64 st;
    if (vhSysStat("/etc/init.d/gfetcherd", &st) == 0 && S_ISREG(st.st_mode)) {
        const char* const stop[] = {"gfetcherd", "stop", nullptr};
        vhSysRun(stop, nullptr);
    }
    // The stop comes first, since a running service could put new files into directories already
    // emptied.
    clearDirectory("/mnt/fdc/deliver");
    clearDirectory("/mnt/fdc/dvd");
    clearDirectory("/mnt/fdc/net");
    clearDirectory("/mnt/fdc/work");
}

void TCL_STORAGE::eraseChunkData()
{
    // With no data left under GBID, setGameTitle reports the program as not ready.
    amChunkDataSet(vhSysPath(TCL_STORAGE_CHUNK_FILE).c_str(), "GBID", nullptr, 0);
    m_chunkErased = 1;
    amChunkDataSet(vhSysPath(TCL_STORAGE_TESTMODE_FILE).c_str(), "UNIN", nullptr, 0);
    for (const char* file : {"/tmp/tarqboot/gameid", "/tmp/tarqboot/major", "/tmp/tarqboot/minor",
                             "/tmp/tarqboot/dipsw"})
        vhSysUnlink(file);
    // Covers every slot without stopping at a gap. These are the records setListInstalled reads,
    // so the image list is empty afterwards.
    for (int n = 0; n < TCL_STORAGE_IMAGE_MAX; n++) {
        char record[32];
        snprintf(record, sizeof record, TCL_STORAGE_INSTALL_RECORD, n);
        vhSysUnlink(record);
    }
}

// Installed image line

TCL_STORAGE_UNINSTALL_STRING_ITEM::TCL_STORAGE_UNINSTALL_STRING_ITEM()
    : TCL_ITEM(" "), m_index(0), m_version(0), m_second(0), m_year(0), m_month(0), m_day(0)
{
    memset(m_gameId, 0, sizeof m_gameId);
}

TCL_STORAGE_UNINSTALL_STRING_ITEM::TCL_STORAGE_UNINSTALL_STRING_ITEM(const char* caption)
    : TCL_ITEM(caption), m_index(0), m_version(1), m_second(0), m_year(0), m_month(0), m_day(0)
{
    memset(m_gameId, 0, sizeof m_gameId);
}

// Keeps at most four characters, so "ABCDE" becomes "ABCD". Null leaves the old ID, and id needs
// no terminator if it has four characters.
void TCL_STORAGE_UNINSTALL_STRING_ITEM::SetGameId(const char* id)
{
    if (!id)
        return;
    size_t n = strnlen(id, 4);
    memcpy(m_gameId, id, n);
    m_gameId[n] = '\0';
}

void TCL_STORAGE_UNINSTALL_STRING_ITEM::SetDiskInfo(unsigned int index, int version, int second, int year, int month,
                                                    int day)
{
    m_index = index;
    m_version = version;
    m_second = second;
    m_year = year;
    m_month = month;
    m_day = day;
}

TCL_LOCATOR TCL_STORAGE_UNINSTALL_STRING_ITEM::OnRender(const TCL_LOCATOR& position)
{
    if (GetVisible()) {
        char number[16], caption[TCL_TEXT_SIZE];
        // Index 0, ID ABCD, version 1, second 0 and 5 March 2009 give "0)  ABCD:1.00  2009/03/05".
        // Version and second are printed in hex, so version 10 shows as "a".
        snprintf(number, sizeof number, "%u)", m_index);
        snprintf(caption, sizeof caption, "%-4s%s:%x.%02x  %04d/%02d/%02d", number, m_gameId, m_version, m_second,
                 m_year, m_month, m_day);
        SetCaption(caption);
    }
    return TCL_ITEM::OnRender(position);
}

// UNINSTALL

TCL_STORAGE_UNINSTALL_ITEM::TCL_STORAGE_UNINSTALL_ITEM()
    : TCL_CURSOR_ITEM("UNINSTALL"), m_uninstalled(0), m_confirming(0), m_choice(1), m_countdown(0)
{
    m_captionText[0] = '\0';
    m_mark[0] = '\0';
}

int TCL_STORAGE_UNINSTALL_ITEM::OnTick(unsigned int flags)
{
    // Runs before the cursor test, so the caption changes to its final form even when the cursor
    // is elsewhere.
    if (m_uninstalled && m_countdown > 0 && --m_countdown == 0)
        SetCaption("UNINSTALLED");
    m_hasCursor = (flags & TCL_FLAG_CURSOR) != 0;
    if (!m_hasCursor)
        return 0;
    // A decision comes before movement. While the question is open, PREVIOUS and NEXT are not
    // acted on, so the cursor stays here and only the choice moves; after an uninstall neither
    // moves.
    if (flags & TCL_FLAG_DECIDE) {
        OnDecide();
    } else if (m_confirming) {
        if (flags & TCL_FLAG_PRESS_UP)
            return 0;
        if (flags & TCL_FLAG_PRESS_LEFT)
            OnCursorLR(-1);
        else if (flags & (TCL_FLAG_PRESS_RIGHT | TCL_FLAG_REPEAT_SERVICE))
            OnCursorLR(1);
    } else if (!m_uninstalled) {
        if (flags & TCL_FLAG_PREVIOUS)
            OnPrevious();
        else if (flags & TCL_FLAG_NEXT)
            OnNext();
    }
    return 0;
}

// The first decision opens the question, the second acts on it. NO closes it, and YES calls the
// storage. If that fails, the question stays open with YES chosen, and another press tries again.
void TCL_STORAGE_UNINSTALL_ITEM::OnDecide()
{
    if (m_uninstalled)
        return;
    if (!m_confirming) {
        m_confirming = 1;
    } else if (m_choice == 1) {
        m_confirming = 0;
    } else if (TCL_STORAGE::m_this && TCL_STORAGE::m_this->uninstall()) {
        m_uninstalled = 1;
        SetCaption("\tUNINSTALLED\t");
        m_countdown = TCL_STORAGE_UNINSTALLED_TICKS;
        m_confirming = 0;
        m_choice = 1;
    }
}

// Wraps at both ends; with two choices, either direction simply switches between YES and NO.
void TCL_STORAGE_UNINSTALL_ITEM::OnCursorLR(int d)
{
    if (d < 0)
        m_choice = m_choice == 0 ? 1 : m_choice - 1;
    else if (d > 0)
        m_choice = m_choice == 1 ? 0 : m_choice + 1;
}

// While the question is open this also rebuilds m_mark, the underline for the chosen word. The
// returned text is a member buffer that the next call overwrites.
const char* TCL_STORAGE_UNINSTALL_ITEM::GetCaption()
{
    const char* caption = TCL_CURSOR_ITEM::GetCaption();
    if (!m_confirming)
        return caption;
    snprintf(m_captionText, sizeof m_captionText, "%s YES NO", caption);
    snprintf(m_mark, sizeof m_mark, "\t%30s\t", "");
    // Offset 17 is 13 plus the four characters of "YES ". Both are fixed, so a caption of another
    // length would move the words away from their underline.
    if (m_choice == 0)
        memset(m_mark + 13, '_', 3);
    else
        memset(m_mark + 17, '_', 2);
    return m_captionText;
}

TCL_LOCATOR TCL_STORAGE_UNINSTALL_ITEM::OnRender(const TCL_LOCATOR& position)
{
    if (m_confirming && GetVisible()) {
        // Called for its effect on m_mark, which must match the current choice before it is drawn.
        GetCaption();
        _Draw(position, m_mark, _TextColour(), GetCaptionAlign(), TCL_DRAW_OPTION_LOWER);
    }
    return TCL_ITEM::OnRender(position);
}

// Page

TCL_STORAGE_INFORMATION_MENU::TCL_STORAGE_INFORMATION_MENU()
    : m_title("STORAGE INFORMATION"),
      m_titleLine("", m_gameTitle),
      m_gameIdLine("  GAME ID          ", m_gameId),
      m_programTypeLine("  PROGRAM TYPE     ", m_programType),
      m_blank(" "),
      m_blankBeforeUninstall(" "),
      m_exit("EXIT", nullptr),
      m_guide(GUIDE_SELECT, 0),
      m_read(0),
      m_uninstallable(0),
      m_entered(0)
{
    _ResetTexts();
    m_entryTime.tv_sec = 0;
    m_entryTime.tv_usec = 0;
    AddItem(&m_title);
    AddItem(&m_titleLine);
    AddItem(&m_gameIdLine);
    AddItem(&m_programTypeLine);
    AddItem(&m_blank);
    // All image lines are added hidden; setListInstalled later shows one for each record it can
    // read.
    for (TCL_STORAGE_UNINSTALL_STRING_ITEM& image : m_images) {
        AddItem(&image);
        image.SetVisible(0);
    }
    AddItem(&m_blankBeforeUninstall);
    AddItem(&m_uninstall);
    AddItem(&m_exit);
    AddItem(&m_guide);
}

// Returns the three lines to their state before a read. The title is centred and enabled here
// because setGameTitle aligns it left and may disable it.
void TCL_STORAGE_INFORMATION_MENU::_ResetTexts()
{
    tclCopyText(m_gameId, INITIAL_GAME_ID);
    tclCopyText(m_gameTitle, INITIAL_TITLE);
    tclCopyText(m_programType, INITIAL_PROGRAM_TYPE);
    m_titleLine.SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
    m_titleLine.SetDisabled(0);
}

void TCL_STORAGE_INFORMATION_MENU::OnEnter()
{
    printf("TCL_STORAGE_INFORMATION_MENU::OnEnter\n");
    for (TCL_STORAGE_UNINSTALL_STRING_ITEM& image : m_images)
        image.SetVisible(0);
    m_blankBeforeUninstall.SetVisible(0);
    // UNINSTALL stays disabled until the read has shown that there is something to remove.
    m_uninstall.SetDisabled(1);
    m_uninstall.SetUninstalled(0);
    m_guide.SetDisabled(0);
    // Makes OnRender read again on every visit.
    m_read = 0;
    m_uninstallable = 0;
    m_entered = 1;
    amTimerGet(&m_entryTime);
    SetCursor(-1);
}

void TCL_STORAGE_INFORMATION_MENU::OnExit()
{
    printf("TCL_STORAGE_INFORMATION_MENU::OnExit\n");
    m_entered = 0;
    // After a visit without an uninstall the texts remain, and the next visit shows them until its
    // own read.
    if (!m_uninstall.GetUninstalled())
        return;
    printf("TCL_STORAGE_INFORMATION_MENU::OnExit Uninstalled\n");
    m_read = 0;
    m_uninstallable = 0;
    _ResetTexts();
    m_uninstall.SetCaption("UNINSTALL");
    m_uninstall.SetDisabled(1);
    m_exit.SetVisible(1);
    m_guide.SetCaption(GUIDE_SELECT);
    m_guide.SetExitOnDecide(0);
    m_uninstall.SetUninstalled(0);
}

TCL_LOCATOR TCL_STORAGE_INFORMATION_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_STORAGE* storage = TCL_STORAGE::m_this;
    // The check waits for the page's entry: the frame that pushes the page
    // draws it before it is entered.
    if (storage && m_entered && !m_read) {
        struct timeval now;
        amTimerGet(&now);
        // More than 499999 microseconds is half a second, during which the page is drawn with its
        // earlier texts.
        if (amTimerDiffUsec(&m_entryTime, &now) > 499999) {
            // Restarting the wait means that a storage not yet able to give information is asked
            // again half a second later, not on every frame.
            m_entryTime = now;
            if (storage->canGetInformation()) {
                setGameTitle(storage->canBootApplication());
                setGameIDModelType();
                int listed = setListInstalled();
                // One listed image is enough to offer UNINSTALL, even if the storage itself says
                // no.
                if (storage->canUninstall() || listed > 0) {
                    m_uninstall.SetDisabled(0);
                    m_uninstallable = 1;
                } else {
                    m_uninstall.SetDisabled(1);
                }
                m_read = 1;
            }
        }
    }
    // Once uninstalled, EXIT is hidden and the guide line takes over leaving the page. OnExit
    // undoes this.
    if (storage && m_uninstall.GetUninstalled() && m_uninstallable) {
        m_exit.SetVisible(0);
        m_guide.SetCaption("PRESS TEST TO EXIT");
        m_guide.SetExitOnDecide(1);
    }
    return TCL_MENU::OnRender(start);
}

void TCL_STORAGE_INFORMATION_MENU::setGameTitle(bool canBoot)
{
    m_titleLine.SetCaptionAlign(TCL_TEXT_ALIGN_LEFT);
    char element[512];
    memset(element, 0, sizeof element);
    // Passes the buffer's capacity in and receives the stored length, so an empty chunk is treated
    // like a missing one.
    uint32_t size = sizeof element;
    std::string path = vhSysPath(TCL_STORAGE_CHUNK_FILE);
    if (amChunkDataGet(path.c_str(), "GBID", element, &size) != 0 || size == 0) {
        tclCopyText(m_gameTitle, "GAME PROGRAM NOT READY");
        m_titleLine.SetDisabled(1);
        return;
    }
    // The title starts at byte 96. The buffer was zeroed, so a chunk that ends before that gives
    // an empty title.
    tclCopyText(m_gameTitle, element + 96, 63);
    // A title shown on an earlier visit as not bootable is white again
    // once the program can boot.
    m_titleLine.SetDisabled(canBoot ? 0 : 1);
}

void TCL_STORAGE_INFORMATION_MENU::setGameIDModelType()
{
    // The copy below adds no terminator, so these zeros end the ID. Without a boot record the ID
    // stays empty and the program type is left alone.
    memset(m_gameId, 0, sizeof m_gameId);
    const AM_SYSDATA_BOOT* boot = TCL_BOOT::m_this ? &TCL_BOOT::m_this->GetRecord() : nullptr;
    if (!boot)
        return;
    memcpy(m_gameId, boot->gameId, sizeof boot->gameId);
    // Models 0 and 1 have names; another is shown as a number, for example 2 as "02".
    if (boot->model <= 1)
        tclCopyText(m_programType, strModelType[boot->model]);
    else
        snprintf(m_programType, sizeof m_programType, "%02X", boot->model);
}

// Reads one line of an install record without its line end; false at the
// end of the file. length receives the line's length with its line end.
static bool _tclReadLine(FILE* f, char* line, size_t size, size_t* length)
{
    // A line longer than the buffer comes back in pieces, and the next call continues inside it.
    if (!fgets(line, (int)size, f))
        return false;
    *length = strlen(line);
    if (*length && line[*length - 1] == '\n')
        line[*length - 1] = '\0';
    return true;
}

// Lists the images from record 0 upwards and returns how many were shown. A missing or malformed
// record ends the list, so the records must be numbered without gaps.
int TCL_STORAGE_INFORMATION_MENU::setListInstalled()
{
    int listed = 0;
    for (int j = 0; j < TCL_STORAGE_IMAGE_MAX; j++) {
        char path[32];
        snprintf(path, sizeof path, TCL_STORAGE_INSTALL_RECORD, j);
        FILE* f = vhSysFopen(path, "r");
        if (!f)
            break;
        char date[256], skipped[256], version[256], id[256];
        size_t length = 0;
        int year = 0, month = 0, day = 0;
        // The length counts the line end: "2009/03/05" with it is 11 and passes, while the same
        // ten characters without it fail.
        bool good = _tclReadLine(f, date, sizeof date, &length) && length > 10 &&
                    sscanf(date, "%d/%d/%d", &year, &month, &day) == 3;
        // The second line is read only to reach the version behind it. Once a step fails, the
        // later ones are not tried.
        good = good && _tclReadLine(f, skipped, sizeof skipped, &length);
        good = good && _tclReadLine(f, version, sizeof version, &length) && version[0] != '\0';
        good = good && _tclReadLine(f, id, sizeof id, &length);
        // Closed before the verdict, so a bad record does not leave its file open.
        fclose(f);
        if (!good)
            break;
        m_images[j].SetGameId(id);
        // j serves as both the line number and the part after the point: record 2 at version 1
        // shows as "2)" and "1.02". A version that is not a number reads as 0.
        m_images[j].SetDiskInfo((unsigned int)j, (int)strtol(version, nullptr, 10), j, year, month, day);
        m_images[j].SetVisible(1);
        listed++;
    }
    if (listed > 0)
        m_blankBeforeUninstall.SetVisible(1);
    return listed;
}
