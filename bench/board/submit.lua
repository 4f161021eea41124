-- wrk: POSTs the recording in RECORDING, each request a game of its own (a note at its end),
-- from a client address of its own through the trusted proxy, under one of forty names a
-- thread with one key; counts the answers that are not 201. Two wrk runs at once are told
-- apart by the word after `--` (wrk -s submit.lua URL -- B), so that neither sends a game the
-- other has sent (a game sent again is answered 200, not entered).
local body = io.open(os.getenv("RECORDING")):read("*a")
local key = string.rep("d", 64)
local threads = {}
local next_id = 1

function setup(thread)
  thread:set("id", next_id)
  next_id = next_id + 1
  table.insert(threads, thread)
end

function init(args)
  run = args[1] or "A"
  n = 0
  refused = 0
end

function request()
  n = n + 1
  local text = body .. "# benchmark game " .. run .. " " .. id .. " " .. n .. "\n"
  local address = "10." .. id .. "." .. (math.floor(n / 250) % 250) .. "." .. (n % 250 + 1)
  return wrk.format("POST", "/api/games", {
    ["Content-Type"] = "text/plain",
    ["X-Rowfall-Name"] = "Bench" .. run .. id .. "-" .. (n % 40),
    ["X-Rowfall-Key"] = key,
    ["X-Forwarded-For"] = address,
  }, text)
end

function response(status, headers, body)
  if status ~= 201 then refused = refused + 1 end
end

function done(summary, latency, requests)
  local not_entered = 0
  for _, t in ipairs(threads) do not_entered = not_entered + t:get("refused") end
  io.write(string.format("entered %.1f games/s, %d not entered\n",
                         (summary.requests - not_entered) / (summary.duration / 1e6), not_entered))
end
