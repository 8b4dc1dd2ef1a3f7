#include "game/players/player.h"

const PlayerGameLinks* PlayerGame = nullptr;

const int32_t ItemTable[PLAYER_ITEMS][2] = {{200, 0}, {400, 0}, {600, 0}, {800, 0}, {100, 0},
                                            {1000, 0}, {2000, 0}, {3000, 0}, {0, 0}};
const int32_t HeadshotScoreTable[PLAYER_HIT_ROWS] = {0, 0, 120, 150, 200, 280};

CPlayer::CPlayer(MlTask* parent, signed char idx) : MlTask(parent), index(idx)
{
    sight = muzzle = nullptr;
    spareTrunk[0] = spareTrunk[1] = nullptr;
    stageSprite = nullptr;
    Init();
}

CPlayer::~CPlayer() {}

void CPlayer::Pre() { aimRefreshed = probeSent = 0; }
void CPlayer::Main() {}
void CPlayer::Post() {}
void CPlayer::Kill() { MlTask::Kill(); }

int CPlayer::Init()
{
    state = PLSTATE_OFF;
    return -1;
}

void CPlayer::GameParameterInit() {}
void CPlayer::AcrInit() {}
void CPlayer::SndInit() {}
void CPlayer::DeleteTrunks() {}
int CPlayer::GetTarget(int, int, KfVectorNNGL*, KfVectorNNGL*, KfVectorNNGL*, KfVectorNNGL*, KfVectorNNGL*) { return 0; }
void CPlayer::GetPlayerShot2DPosition(float*, float*, unsigned*, unsigned*) {}
int CPlayer::GetPlayerParam(int, int, int) { return 0; }
void CPlayer::SendMessage(int, int, int) {}
void CPlayer::TalkPlayer(int) {}
int CPlayer::CheckPlayerGameMode(unsigned wide) const
{
    return (state >= 1 && state <= 7) || (wide && state >= 8 && state <= 11);
}
void CPlayer::ShotProc() {}
void CPlayer::Shot() {}
void CPlayer::FicShotProc() {}
void CPlayer::ReqFictitiousShot() {}
void CPlayer::SwingProc() {}
void CPlayer::AcrMain() {}
void CPlayer::ShotSWProc() {}
void CPlayer::ShotSW() {}
int CPlayer::ScoreSlot() const { return 0; }
