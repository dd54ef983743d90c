-- One export for bench/ardour_cost.sh, run by ardour7-lua; everything comes from the
-- environment: VB_SESSION (a new session folder), VB_OUT, VB_SECONDS, VB_KIND (none, LV2,
-- VST3 or Lua), VB_PLUGIN (URI or name), VB_SETTINGS ("label=value;..." or "preset=LABEL").
-- Prints "cpu SECONDS" (the process's processor time over the export) and, with a plugin,
-- "call MICROSECONDS" (Ardour's mean time per call of the plugin).

local function fail (message) print ("error " .. message); os.exit (1) end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("no Dummy backend") end
backend:set_sample_rate (48000)
backend:set_buffer_size (512)

local folder = os.getenv ("VB_SESSION")
local session = create_session (folder, "bench", 48000)
if not session then fail ("no session") end

local tracks = session:new_audio_track (2, 2, nil, 1, "Noise", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()

-- The signal: Ardour's own noise generator at its default level (-18 dBFS), first in the track.
local noise = ARDOUR.LuaAPI.new_luaproc (session, "ACE Noise")
if noise:isnil () then fail ("no ACE Noise") end
track:add_processor_by_index (noise, 0, nil, true)

local kind = os.getenv ("VB_KIND")
local plugin = nil
if kind ~= "none" then
	local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
	if kind == "Lua" then
		plugin = ARDOUR.LuaAPI.new_luaproc (session, os.getenv ("VB_PLUGIN"))
	else
		plugin = ARDOUR.LuaAPI.new_plugin (session, os.getenv ("VB_PLUGIN"), types[kind], "")
	end
	if plugin:isnil () then fail ("no plugin " .. os.getenv ("VB_PLUGIN")) end
	if track:add_processor_by_index (plugin, 1, nil, true) ~= 0 then fail ("plugin not added") end

	local insert = plugin:to_insert ()
	local instance = insert:plugin (0)
	for setting in string.gmatch (os.getenv ("VB_SETTINGS") or "", "[^;]+") do
		local label, value = setting:match ("^(.-)=(.*)$")
		if label == "preset" then
			local preset = instance:preset_by_label (value)
			if not preset or not instance:load_preset (preset) then fail ("no preset " .. value) end
		else
			-- The plugin numbers its ports (an LV2's audio ones among them); the call
			-- takes the place among its controls.
			local found = false
			local control = 0
			for i = 0, instance:parameter_count () - 1 do
				if instance:parameter_is_control (i) then
					if instance:parameter_is_input (i) and instance:parameter_label (i) == label then
						if not ARDOUR.LuaAPI.set_processor_param (plugin, control, tonumber (value)) then
							fail ("could not set " .. label)
						end
						found = true
					end
					control = control + 1
				end
			end
			if not found then fail ("no parameter " .. label) end
		end
	end
end

local export = session:simple_export ()
export:set_folder (os.getenv ("VB_OUT"))
export:set_name ("bench")
-- "WAV @ session-rate": no resampling in the export.
if not export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348") then fail ("no WAV export preset") end
export:set_range (0, 48000 * tonumber (os.getenv ("VB_SECONDS")))

local start = os.clock ()
if not export:run_export () then fail ("export failed") end
print (string.format ("cpu %.4f", os.clock () - start))

if plugin then
	local _, stats = plugin:to_insert ():get_stats (0, 0, 0, 0)
	print (string.format ("call %.3f", stats[3]))
end

close_session ()
