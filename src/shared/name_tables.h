#pragma once

#include <string_view>

// Fixed names shared across the game: scenes, screens, template folders and templates, contact
// tags, drawing layers, and the chart's track titles and event tags. Every string is compared or
// passed exactly as written here, so nothing else spells them out.
namespace lumo {

// Scene assets, addressed by file path (our scenes are JSON assets).
struct Scene {
    // The first scene: start-up and its loading screen (opened by the game itself, not by address).
    static constexpr std::string_view Load = "Assets/GameData/Scenes/Load.json";
    static constexpr std::string_view Home = "Assets/GameData/Scenes/Home.json";
    static constexpr std::string_view Game = "Assets/GameData/Scenes/Game.json";
};

// Framework scene names. "Loading" belongs to the framework's own scene loader, unused by the game.
struct SceneNames {
    static constexpr std::string_view FirstIn = "FirstIn";
    static constexpr std::string_view Loading = "Loading";
    static constexpr std::string_view DemoWorld = "DemoWorld";
    static constexpr std::string_view DemoWorld2 = "DemoWorld2";
    static constexpr std::string_view Game = "Game";
    static constexpr std::string_view Main = "Main";
    static constexpr std::string_view AddressableMainScene = "Assets/Scenes/Main.json";
    static constexpr std::string_view AddressableGameScene = "Assets/Scenes/Game.json";
};

struct SceneName {
    static constexpr std::string_view Load = "Load";
    static constexpr std::string_view Home = "Home";
    static constexpr std::string_view Game = "Game";
};

// Screens the panel manager loads from the "PanelFab" folder.
struct PanelName {
    static constexpr std::string_view MusicPanel = "MusicPanel";
    static constexpr std::string_view SkinPanel = "SkinPanel";
    static constexpr std::string_view SettlementPanel = "SettlementPanel";
    static constexpr std::string_view RevivalPanel = "RevivalPanel";
    static constexpr std::string_view AddDiamondPanel = "AddDiamondPanel";
    static constexpr std::string_view TestPanel = "TestPanel";
    static constexpr std::string_view GameLoadPanel = "GameLoadPanel";
    static constexpr std::string_view GameSettingPanel = "GameSettingPanel";
    static constexpr std::string_view CalibrationPanel = "CalibrationPanel";
    static constexpr std::string_view LoadPanel = "LoadPanel";
    static constexpr std::string_view HomeBackground = "HomeBackground";
    static constexpr std::string_view HomeBottom = "HomeBottom";
    static constexpr std::string_view HomePanel = "HomePanel";
};

// Labels of the object-template folders.
struct FolderLabel {
    static constexpr std::string_view UIFab = "UIFab";
    static constexpr std::string_view PanelFab = "PanelFab";
    static constexpr std::string_view GameFab = "GameFab";
    static constexpr std::string_view TempoFab = "TempoFab";
};

// Templates of the game scene, in the "GameFab" folder.
struct GameFabName {
    static constexpr std::string_view Barrier = "Barrier";
    static constexpr std::string_view GamePercent = "GamePercent";
    static constexpr std::string_view GameScoreText = "GameScoreText";
    static constexpr std::string_view Role_Down = "Role_Down";
    static constexpr std::string_view Role_Skating = "Role_Skating";
    static constexpr std::string_view Role_Trail = "Role_Trail";
    static constexpr std::string_view BreakLine = "BreakLine";
    static constexpr std::string_view JumpNarrowModel = "JumpNarrowModel";
    static constexpr std::string_view JumpRoad = "JumpRoad";
    static constexpr std::string_view JumpWideModel = "JumpWideModel";
    static constexpr std::string_view PipRoad = "PipRoad";
    static constexpr std::string_view Road = "Road";
    static constexpr std::string_view RoadSide = "RoadSide";
    static constexpr std::string_view ScenesTempo = "ScenesTempo";
    static constexpr std::string_view Scene_TraParticle = "Scene_TraParticle";
    static constexpr std::string_view StunnedCirclingStars = "StunnedCirclingStars";
    static constexpr std::string_view Vfx_Ref = "Vfx_Ref";
    static constexpr std::string_view Wing = "Wing";
};

// Interface templates, in the "UIFab" folder (note the lower-case first letters of two of them).
struct UIFabName {
    static constexpr std::string_view MusicBar = "musicBar";
    static constexpr std::string_view MusicBg = "musicBg";
    static constexpr std::string_view Tips = "Tips";
    static constexpr std::string_view musicScrollView = "musicScrollView";
};

struct UIFabNameStatic {
    static constexpr std::string_view MusicBar = "MusicBar";
    static constexpr std::string_view MusicScrollView = "MusicScrollView";
};

// Tags the runner's collider compares on contact.
struct Tag {
    static constexpr std::string_view Barrier = "Barrier";
    static constexpr std::string_view BarrierModel = "BarrierModel";
    static constexpr std::string_view TempoTr = "TempoTr";
    static constexpr std::string_view TempoCommon = "TempoCommon";
};

// Drawing layer numbers (3 is unused).
struct Layers {
    static constexpr int Default = 0;
    static constexpr int TransparentFX = 1;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int Water = 4;
    static constexpr int UI = 5;
    static constexpr int Bloom = 6;
    static constexpr int UImodel = 7;
};

// Sorting layers of interface canvases; "Defualt" is the name the assets use.
struct SortingLayers {
    static constexpr std::string_view Defualt = "Defualt";
    static constexpr std::string_view UILow = "UILow";
    static constexpr std::string_view UIMid = "UIMid";
    static constexpr std::string_view UIHeight = "UIHeight";
    static constexpr std::string_view UITop = "UITop";
    static constexpr std::string_view UINotice = "UINotice";
};

// The five chart track titles ("Sence" is the chart's own spelling).
struct MusicPointTag {
    static constexpr std::string_view Sence = "Sence";
    static constexpr std::string_view Tempo = "Tempo";
    static constexpr std::string_view Road = "Road";
    static constexpr std::string_view Action = "Action";
    static constexpr std::string_view Else = "Else";
};

// Road track tags. Road_Turn is a known name but builds no segment.
struct RoadPointTag {
    static constexpr std::string_view Road_Turn = "Road_Turn";
    static constexpr std::string_view Road_TurnR = "Road_TurnR";
    static constexpr std::string_view Road_TurnL = "Road_TurnL";
    static constexpr std::string_view Road_Ring360 = "Road_Ring360";
    static constexpr std::string_view Road_Reset = "Road_Reset";
    static constexpr std::string_view Road_Ang360 = "Road_Ang360";
    static constexpr std::string_view Road_Ang90R = "Road_Ang90R";
    static constexpr std::string_view Road_Ang90L = "Road_Ang90L";
    static constexpr std::string_view Road_Jump = "Road_Jump";
    static constexpr std::string_view Road_Wave = "Road_Wave";
    static constexpr std::string_view Road_Break = "Road_Break";
};

// Tile kinds on the tempo track.
struct TempoTag {
    static constexpr std::string_view Tempo_tr = "Tempo_tr";
    static constexpr std::string_view Tempo_sf = "Tempo_sf";
    static constexpr std::string_view Tempo_p = "Tempo_p";
    static constexpr std::string_view Tempo_n = "Tempo_n";
    static constexpr std::string_view Tempo_flash = "Tempo_flash";
    static constexpr std::string_view Tempo_fff = "Tempo_fff";
    static constexpr std::string_view Tempo_f = "Tempo_f";
};

// Scenery track tags.
struct SceneTag {
    static constexpr std::string_view Sence_Pre = "Sence_Pre";
    static constexpr std::string_view Sence_Ver = "Sence_Ver";
    static constexpr std::string_view Sence_Tra = "Sence_Tra";
    static constexpr std::string_view Sence_Ref = "Sence_Ref";
};

// Road-switch track tags.
struct ElseTag {
    static constexpr std::string_view Else_RoadOff = "Else_RoadOff";
    static constexpr std::string_view Else_RoadOn = "Else_RoadOn";
};

// The two jump ramp models, picked at random when a ramp is built.
struct JumpRoadType {
    static constexpr std::string_view Narrow = "Narrow";
    static constexpr std::string_view Wide = "Wide";
};

// The runner's animation state names.
struct PlayerAimName {
    static constexpr std::string_view Test = "Test";
    static constexpr std::string_view Idle = "Idle";
    static constexpr std::string_view Start = "Start";
    static constexpr std::string_view Dancing = "Dancing";
    static constexpr std::string_view TurnLeft = "TurnLeft";
    static constexpr std::string_view TurnRight = "TurnRight";
    static constexpr std::string_view Dance_State = "Dance_State";
    static constexpr std::string_view RunToFly = "RunToFly";
    static constexpr std::string_view FlyToRun = "FlyToRun";
    static constexpr std::string_view FlyTurnLeft = "FlyTurnLeft";
    static constexpr std::string_view FlyTurnRight = "FlyTurnRight";
    static constexpr std::string_view Run = "Run";
    static constexpr std::string_view DanceJump = "DanceJump";
    static constexpr std::string_view Run_State_00 = "Run_State_00";
    static constexpr std::string_view Run_State_01 = "Run_State_01";
    static constexpr std::string_view Run_p_00 = "Run_p_00";
    static constexpr std::string_view Run_p_01 = "Run_p_01";
    static constexpr std::string_view Run_f_00 = "Run_f_00";
    static constexpr std::string_view Run_f_01 = "Run_f_01";
    static constexpr std::string_view Run_sf_00 = "Run_sf_00";
    static constexpr std::string_view Run_sf_01 = "Run_sf_01";
    static constexpr std::string_view Run_sf_02 = "Run_sf_02";
    static constexpr std::string_view Run_sf_03 = "Run_sf_03";
    static constexpr std::string_view Run_sf_04 = "Run_sf_04";
    static constexpr std::string_view Run_sf_05 = "Run_sf_05";
    static constexpr std::string_view Run_tr_00 = "Run_tr_00";
    static constexpr std::string_view Fly_f = "Fly_f";
    static constexpr std::string_view Fly_p = "Fly_p";
    static constexpr std::string_view Fly_tr = "Fly_tr";
    static constexpr std::string_view Fly_sf = "Fly_sf";
    static constexpr std::string_view jumpRoad1 = "jumpRoad1";
    static constexpr std::string_view jumpRoad2 = "jumpRoad2";
    static constexpr std::string_view jumpRoad3 = "jumpRoad3";
    static constexpr std::string_view Death = "Death";
    static constexpr std::string_view Revival1 = "Revival1";
    static constexpr std::string_view Revival2 = "Revival2";
};

// The side of a bank or curve, as the road builder takes it.
enum class Direction {
    Null = 0,
    Left = 1,
    Right = 2,
    Front = 3,
    Back = 4,
    Up = 5,
    Down = 6,
};

}  // namespace lumo
