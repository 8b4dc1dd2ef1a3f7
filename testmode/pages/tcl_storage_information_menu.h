// The "STORAGE INFORMATION" page: the installed game's title, id and program
// type and the list of installed images, read once the current storage
// object can report them, and the UNINSTALL line with its YES/NO
// confirmation. TCL_STORAGE is the storage's interface: its abilities and the
// erase operations an uninstall is built from. No storage object exists in
// the product; the page then stays checking.
#pragma once
#include <cstdint>
#include <sys/time.h>

#include "testmode/tcl/tcl_cursor_item.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"

// Files of the boot program, below the system layer's root.
#define TCL_STORAGE_CHUNK_FILE "/tmp/tarqboot/tarqboot"
#define TCL_STORAGE_TESTMODE_FILE "/tmp/tarqboot/testmode"
#define TCL_STORAGE_INSTALL_RECORD "/tmp/tarqboot/%d"
// The release volume's device, below the system layer's root.
#define TCL_STORAGE_RELEASE_DEVICE "/dev/hdb3"

enum { TCL_STORAGE_IMAGE_MAX = 10, TCL_STORAGE_UNINSTALLED_TICKS = 180 };

class TCL_STORAGE {
public:
    TCL_STORAGE();
    virtual ~TCL_STORAGE();

    virtual bool uninstall();
    virtual bool canUninstall() const;
    virtual bool canGetInformation() const;
    virtual bool canBootApplication() const;

    // Unmounts the mounted images "/mnt/disk9" down to "/mnt/disk0" and
    // releases their loop devices.
    void unmount();
    // Deletes the release images of the release volume: 1, also when there
    // is none; 0 when the device cannot be opened, searched or cleared.
    int eraseSectors();
    // 48 zero bytes as both copies of the boot-id CRC record: the write's
    // result.
    int eraseBackupRecord();
    // Deletes the regular files and symbolic links of a folder (not what a
    // link points at); sub-folders stay; a missing folder is left alone.
    void clearDirectory(const char* path);
    // Stops the delivery service when it is installed, then clears its four
    // folders.
    void eraseDeliveryData();
    // Empties the boot program's game id and uninstall chunks and deletes
    // its id, version and DIP-switch files and the install records.
    void eraseChunkData();

    uint8_t GetChunkErased() const { return m_chunkErased; }

    // The current storage object; none in the product.
    static TCL_STORAGE* m_this;

private:
    uint8_t m_chunkErased;
};

// One installed image: "n)  ID  :vv.ss  yyyy/mm/dd".
class TCL_STORAGE_UNINSTALL_STRING_ITEM : public TCL_ITEM {
public:
    TCL_STORAGE_UNINSTALL_STRING_ITEM();
    explicit TCL_STORAGE_UNINSTALL_STRING_ITEM(const char* caption);

    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    // The first four characters of id; null changes nothing.
    void SetGameId(const char* id);
    void SetDiskInfo(unsigned int index, int version, int second, int year, int month, int day);

private:
    unsigned int m_index;
    char m_gameId[5];
    int m_version;
    int m_second;
    int m_year;
    int m_month;
    int m_day;
};

// "UNINSTALL", which TEST turns into a YES/NO question; YES asks the current
// storage object to uninstall.
class TCL_STORAGE_UNINSTALL_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_STORAGE_UNINSTALL_ITEM();

    int OnTick(unsigned int flags) override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    const char* GetCaption() override;
    void OnDecide() override;
    // Steps the choice: negative towards YES, positive towards NO, wrapping.
    virtual void OnCursorLR(int d);

    void SetUninstalled(int uninstalled) { m_uninstalled = uninstalled; }
    int GetUninstalled() const { return m_uninstalled; }
    int IsConfirming() const { return m_confirming; }
    int GetChoice() const { return m_choice; }
    const char* GetMark() const { return m_mark; }

private:
    int m_uninstalled;
    int m_confirming;
    int m_choice;  // 0 YES, 1 NO
    int m_countdown;
    char m_captionText[TCL_TEXT_SIZE];
    char m_mark[TCL_TEXT_SIZE];
};

class TCL_STORAGE_INFORMATION_MENU : public TCL_MENU {
public:
    TCL_STORAGE_INFORMATION_MENU();

    void OnEnter() override;
    void OnExit() override;
    // Half a second after entry, and while the storage can report, reads
    // the title, id, type and installed images once.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    void setGameTitle(bool canBoot);
    void setGameIDModelType();
    // The number of images listed.
    int setListInstalled();

    const char* GetGameTitle() const { return m_gameTitle; }
    const char* GetGameId() const { return m_gameId; }
    const char* GetProgramType() const { return m_programType; }

private:
    void _ResetTexts();

    char m_gameId[64];
    char m_gameTitle[64];
    char m_programType[64];
    TCL_TITLE_ITEM m_title;
    TCL_STRING_ITEM m_titleLine;
    TCL_STRING_ITEM m_gameIdLine;
    TCL_STRING_ITEM m_programTypeLine;
    TCL_ITEM m_blank;
    TCL_STORAGE_UNINSTALL_STRING_ITEM m_images[TCL_STORAGE_IMAGE_MAX];
    TCL_ITEM m_blankBeforeUninstall;
    TCL_STORAGE_UNINSTALL_ITEM m_uninstall;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
    int m_read;
    int m_uninstallable;
    int m_entered;
    struct timeval m_entryTime;
};
