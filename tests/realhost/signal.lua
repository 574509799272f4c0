ardour {
	["type"]    = "dsp",
	name        = "Solvane Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Solvane",
	description = [[A deterministic test signal: a 220 Hz square wave that is on for 0.25 s and off for 0.25 s]]
}

function dsp_ioconfig ()
	return { { audio_in = 0, audio_out = 2 } }
end

local rate = 48000
local n = 0

function dsp_init (r)
	rate = r
	n = 0
end

function dsp_run (ins, outs, n_samples)
	local a = {}
	local period = rate / 220
	local gate = rate / 4
	for s = 1, n_samples do
		local t = n + s - 1
		local on = math.floor (t / gate) % 2 == 0
		local v = 0
		if on then
			if (t % period) < period / 2 then v = 0.25 else v = -0.25 end
		end
		a[s] = v
	end
	n = n + n_samples
	for c = 1, #outs do
		outs[c]:set_table (a, n_samples)
	end
end
