ardour { ["type"] = "dsp", name = "Playhead Tone", category = "Utility", license = "MIT", author = "Velour tests",
	description = [[A tone and bursts locked to the playhead: the same samples at the same place on every play]] }
function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end
function dsp_init (rate) end
function dsp_run (ins, outs, n_samples)
	local rolling = Session:transport_rolling ()
	local start = Session:transport_sample ()
	for c = 1, #outs do
		local o = outs[c]:array ()
		for i = 1, n_samples do
			local t = start + i - 1
			local level = (math.floor (t / 24000) % 2 == 0) and 0.7 or 0.02
			o[i] = rolling and level * math.sin (2 * math.pi * 110 * t / 48000) or 0
		end
	end
end
