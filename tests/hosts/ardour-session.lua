-- One step of the Ardour session test, run headless by ardour7-lua on Ardour's dummy backend.
-- Settings come from the environment:
--   OLV_STEP          "create": new session, a MIDI track with the plug-in as its instrument, an
--                     optional host-side parameter change, a few seconds of rolling transport, save;
--                     "reopen": load the saved session, check the plug-in and the parameter, roll, save;
--                     "sysex": load the saved session (its plug-in state holding host-patch-sysex.xml),
--                     put the MIDI counter (midi-count.lua) behind the plug-in, roll, and check that
--                     what the plug-in sent reached the track as whole SysEx messages and nothing else
--   OLV_SESSION_DIR, OLV_SESSION_NAME
--   OLV_FORMAT        "LV2" or "VST3"; OLV_PLUGIN: the LV2 URI or the VST3 plug-in name
--   OLV_PARAMETER     optional "NAME=VALUE": set by the host on create, expected on reopen

local step = assert(os.getenv("OLV_STEP"), "OLV_STEP not set")
local dir = assert(os.getenv("OLV_SESSION_DIR"), "OLV_SESSION_DIR not set")
local name = assert(os.getenv("OLV_SESSION_NAME"), "OLV_SESSION_NAME not set")
local format = assert(os.getenv("OLV_FORMAT"), "OLV_FORMAT not set")
local plugin_id = assert(os.getenv("OLV_PLUGIN"), "OLV_PLUGIN not set")
local parameter = os.getenv("OLV_PARAMETER") or ""
local parameter_name, parameter_value = string.match(parameter, "^(.+)=([-%d.e]+)$")

local function find_plugin(session)
  for track in session:get_tracks():iter() do
    local i = 0
    while true do
      local proc = track:nth_plugin(i)
      if proc:isnil() then break end
      local insert = proc:to_insert()
      if not insert:isnil() and string.find(insert:plugin(0):name(), "^Olvarin 7391") then
        return proc, insert:plugin(0)
      end
      i = i + 1
    end
  end
  error("the plug-in is not on any track")
end

-- The index of a host parameter among the plug-in's input controls, as LuaAPI counts them.
local function control_index(plugin, label)
  local n = 0
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_input(j) then
      if plugin:parameter_label(j) == label then return n end
      n = n + 1
    end
  end
  error("the plug-in has no parameter " .. label)
end

local function roll(session, seconds)
  local start = session:transport_sample()
  session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
  session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
  local rolled = session:transport_sample() - start
  print(string.format("OLV rolled %d samples", rolled))
  assert(rolled > seconds * 0.5 * session:nominal_sample_rate(), "the transport did not roll")
end

local session
if step == "create" then
  session = assert(create_session(dir, name, 48000), "cannot create the session")
  local kind = (format == "VST3") and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
  local info = ARDOUR.LuaAPI.new_plugin_info(plugin_id, kind)
  assert(not info:isnil(), "Ardour does not know the " .. format .. " plug-in " .. plugin_id)
  local tracks = session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                        ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1,
                                        "Olvarin", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
                                        true, false)
  assert(tracks:size() == 1, "no MIDI track")
  local proc, plugin = find_plugin(session)
  print("OLV loaded " .. plugin:name() .. " (" .. format .. ")")
  if parameter_name then
    assert(ARDOUR.LuaAPI.set_processor_param(proc, control_index(plugin, parameter_name), tonumber(parameter_value)),
           "cannot set " .. parameter_name)
  end
  roll(session, 3)
elseif step == "reopen" then
  session = assert(load_session(dir, name), "cannot reopen the session")
  local proc, plugin = find_plugin(session)
  print("OLV reopened with " .. plugin:name() .. " (" .. format .. ")")
  if parameter_name then
    local value = ARDOUR.LuaAPI.get_processor_param(proc, control_index(plugin, parameter_name), true)
    print(string.format("OLV %s = %.6f after reopening", parameter_name, value))
    assert(math.abs(value - tonumber(parameter_value)) < 1e-4, parameter_name .. " did not survive the reopening")
  end
  roll(session, 2)
elseif step == "sysex" then
  session = assert(load_session(dir, name), "cannot reopen the session")
  local proc, plugin = find_plugin(session)
  local track = nil
  for t in session:get_tracks():iter() do track = t end
  local counter = ARDOUR.LuaAPI.new_luaproc(session, "Olvarin MIDI Count")
  assert(not counter:isnil(), "Ardour does not know the MIDI counter script")
  assert(track:add_processor_by_index(counter, -1, nil, true) == 0, "cannot put the MIDI counter on the track")
  roll(session, 2)
  local counts = counter:to_insert():plugin(0):to_luaproc():shmem()
  local all, long, short, other = counts:atomic_get_int(0), counts:atomic_get_int(1), counts:atomic_get_int(2),
                                  counts:atomic_get_int(3)
  print(string.format("OLV %d MIDI events reached the track: %d SysEx of 34 bytes, %d of 6, %d others",
                      all, long, short, other))
  assert(long > 10 and short > 10 and other == 0, "the plug-in's SysEx messages did not reach the track whole")
else
  error("unknown step " .. step)
end

session:save_state("", false, false, false, false, false)
close_session()
print("OLV step " .. step .. " done")
