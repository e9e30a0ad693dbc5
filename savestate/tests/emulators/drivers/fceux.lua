-- Run by FCEUX through --loadlua for the round trips; what it does comes from the environment:
--   ORVO_LOAD   a state to load first (empty: none)
--   ORVO_AWAY   a file to rename to ORVO_AWAY_TO once the game runs: the slot FCEUX loaded
--               at start, so that the slot file it writes at exit is a new one
--   ORVO_SAVE   a file to save an uncompressed state to (empty: none)
-- It lets the game run 30 frames, after the load if there is one, and ends FCEUX.
local function setting(name)
  local value = os.getenv(name)
  if value == "" then return nil end
  return value
end

local load, save = setting("ORVO_LOAD"), setting("ORVO_SAVE")
local away, awayTo = setting("ORVO_AWAY"), setting("ORVO_AWAY_TO")

emu.frameadvance()
if load then savestate.load(savestate.create(load)) end
if away then assert(os.rename(away, awayTo)) end
for _ = 1, 30 do emu.frameadvance() end
if save then
  local state = savestate.create(save)
  savestate.save(state)
  -- A state made from a file name is written to that file only when persisted.
  savestate.persist(state)
end
emu.exit()
