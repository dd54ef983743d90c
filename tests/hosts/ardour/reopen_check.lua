-- One half of reopen_check.sh, run by ardour7-lua. VB_MODE "make": a new session with a
-- track of the playhead tone into Velour (VB_KIND LV2 or VST3, VB_PLUGIN its URI or name)
-- at VB_SETTINGS ("label=value;...", in the format's own units), exported and saved. VB_MODE "reopen": the saved
-- session loaded, its values printed and exported again. Prints "param LABEL = VALUE" for
-- each control and "done MODE".
local function fail (message) print ("error " .. message); os.exit (1) end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("no Dummy backend") end
backend:set_sample_rate (48000)
backend:set_buffer_size (512)

local folder, mode = os.getenv ("VB_SESSION"), os.getenv ("VB_MODE")
local session = mode == "make" and create_session (folder, "reopen", 48000) or load_session (folder, "reopen")
if not session then fail ("no session") end

local settings = {}
for setting in string.gmatch (os.getenv ("VB_SETTINGS") or "", "[^;]+") do
	local label, value = setting:match ("^(.-)=(.*)$")
	settings[label] = tonumber (value)
end
local track
if mode == "make" then
	track = session:new_audio_track (2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	local tone = ARDOUR.LuaAPI.new_luaproc (session, "Playhead Tone")
	if tone:isnil () then fail ("no Playhead Tone") end
	track:add_processor_by_index (tone, 0, nil, true)
	local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
	local velour = ARDOUR.LuaAPI.new_plugin (session, os.getenv ("VB_PLUGIN"), types[os.getenv ("VB_KIND")], "")
	if velour:isnil () then fail ("no Velour") end
	if track:add_processor_by_index (velour, 1, nil, true) ~= 0 then fail ("Velour not added") end
else
	track = session:route_by_name ("Tone")
	if track:isnil () then fail ("no track in the reopened session") end
end

local velour = track:nth_plugin (1)
if velour:isnil () then fail ("no Velour in the session") end
local instance = velour:to_insert ():plugin (0)
-- The plugin numbers its ports (an LV2's audio ones among them); the calls take the
-- place among its controls.
local control = 0
for i = 0, instance:parameter_count () - 1 do
	if instance:parameter_is_control (i) then
		if instance:parameter_is_input (i) then
			local label = instance:parameter_label (i)
			if mode == "make" and settings[label] then
				if not ARDOUR.LuaAPI.set_processor_param (velour, control, settings[label]) then fail ("could not set " .. label) end
			end
			print (string.format ("param %s = %.6g", label, ARDOUR.LuaAPI.get_processor_param (velour, control)))
		end
		control = control + 1
	end
end

local export = session:simple_export ()
export:set_folder (os.getenv ("VB_OUT"))
export:set_name (mode)
-- "WAV @ session-rate": no resampling in the export.
if not export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348") then fail ("no WAV export preset") end
export:set_range (0, 48000 * 4)
if not export:run_export () then fail ("export failed") end
if mode == "make" then session:save_state ("", false, false, false, false, false) end
print ("done " .. mode)
