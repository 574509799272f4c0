-- A headless Ardour session around one VST 2 plug-in, driven by environment variables:
--   SOLVANE_MODE          "create" (build, set, export, save) or "reload" (load and read back)
--   SOLVANE_SESSION_DIR   the session folder (its name is "realhost")
--   SOLVANE_PLUGIN        the plug-in's name as Ardour's scanner found it
--   SOLVANE_EXPORT_DIR    where "create" writes wet.wav (through the plug-in) and "reload" dry.wav (the
--                         signal with the plug-in switched off)
--   SOLVANE_SETS          "index=value,index=value" in the host's normalised 0..1 values
-- It prints lines the test script reads: PARAM, VALUE, LATENCY, EXPORT and ERROR.

local function say (...)
	local t = {}
	for _, v in ipairs ({...}) do t[#t + 1] = tostring (v) end
	io.stdout:write (table.concat (t, "\t"), "\n")
	io.stdout:flush ()
end
local function fail (text) say ("ERROR", text) os.exit (1) end

local mode = os.getenv ("SOLVANE_MODE")
local dir = os.getenv ("SOLVANE_SESSION_DIR")
local name = os.getenv ("SOLVANE_PLUGIN")
local rate = 48000

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("no dummy audio backend") end
backend:set_sample_rate (rate)
if AudioEngine:start () ~= 0 and not AudioEngine:running () then fail ("audio engine does not start") end

local function plugin_insert (route)
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then return nil end
		local pi = proc:to_insert ()
		if pi:plugin (0):name () == name then return pi end
		i = i + 1
	end
end

local function print_values (pi)
	local plug = pi:plugin (0)
	for i = 0, plug:parameter_count () - 1 do
		if plug:parameter_is_input (i) then
			local v = ARDOUR.LuaAPI.get_plugin_insert_param (pi, i, true)
			say ("VALUE", i, string.format ("%.6f", v))
		end
	end
end

local function export (file)
	local e = Session:simple_export ()
	if not e:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348") then fail ("no WAV export preset") end
	e:set_folder (os.getenv ("SOLVANE_EXPORT_DIR"))
	e:set_name (file)
	e:set_range (0, 3 * rate)
	if not e:check_outputs () then fail ("nothing to export") end
	if not e:run_export () then fail ("export failed") end
	say ("EXPORT", file)
end

if mode == "create" then
	if not create_session (dir, "realhost", rate) then fail ("cannot create the session") end
	local routes = Session:new_audio_route (2, 2, nil, 1, "Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
		ARDOUR.PresentationInfo.max_order)
	local route = routes:front ()
	local signal = ARDOUR.LuaAPI.new_luaproc (Session, "Solvane Test Signal")
	if signal:isnil () then fail ("the test signal script was not found") end
	route:add_processor_by_index (signal, 0, nil, true)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, name, ARDOUR.PluginType.LXVST, "")
	if proc:isnil () then fail ("Ardour does not know the plug-in " .. name) end
	route:add_processor_by_index (proc, 1, nil, true)
	local pi = proc:to_insert ()
	local plug = pi:plugin (0)
	for i = 0, plug:parameter_count () - 1 do
		local _, t = plug:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
		local d = t[2]
		say ("PARAM", i, plug:parameter_label (i), d.lower, d.upper, string.format ("%.6f", d.normal))
	end
	for index, value in string.gmatch (os.getenv ("SOLVANE_SETS") or "", "(%d+)=([%d%.]+)") do
		ARDOUR.LuaAPI.set_plugin_insert_param (pi, tonumber (index), tonumber (value))
	end
	say ("LATENCY", pi:signal_latency ())
	print_values (pi)
	export ("wet")
	Session:save_state ("", false, false, false, false, false)
	close_session ()
	say ("DONE")
elseif mode == "reload" then
	if not load_session (dir, "realhost") then fail ("cannot load the session") end
	local pi = nil
	for route in Session:get_routes ():iter () do
		pi = pi or plugin_insert (route)
	end
	if not pi then fail ("the plug-in is gone from the session") end
	say ("LATENCY", pi:signal_latency ())
	print_values (pi)
	-- The signal alone, for comparison: the plug-in switched off. One export per run, since a second
	-- export in the same process sometimes brings Ardour's export graph down.
	pi:deactivate ()
	export ("dry")
	close_session ()
	say ("DONE")
else
	fail ("SOLVANE_MODE must be create or reload")
end
