-- Neovim's own LSP client against `vuk lsp`, headless:
--   nvim --headless -u NONE -l? (0.7: -c "luafile nvim_client.lua") FILE
-- with VUK (the vuk program) and RESULT (a file for the findings) in the
-- environment. Each finding is a line "name value"; the test reads them.
local vuk = os.getenv("VUK")
local result = io.open(os.getenv("RESULT"), "w")
local function say(name, value)
  result:write(name .. " " .. tostring(value):gsub("\n", "\\n") .. "\n")
  result:flush()
end

local buf = vim.api.nvim_get_current_buf()
local config = { name = "vuk", cmd = { vuk, "lsp" }, root_dir = vim.fn.getcwd() }
local client_id
if vim.lsp.start then
  client_id = vim.lsp.start(config)
else
  client_id = vim.lsp.start_client(config)
  vim.lsp.buf_attach_client(buf, client_id)
end
say("client", client_id ~= nil)

-- The diagnostic of the mistake, at its line and column (from 0).
local arrived = vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
local diagnostics = vim.diagnostic.get(buf)
say("diagnostics", #diagnostics)
if arrived then
  say("diagnostic_line", diagnostics[1].lnum)
  say("diagnostic_col", diagnostics[1].col)
  say("diagnostic_message", diagnostics[1].message)
end

local function request(method, line, character)
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = line, character = character },
  }
  local replies = vim.lsp.buf_request_sync(buf, method, params, 20000) or {}
  for _, reply in pairs(replies) do
    if reply.result then return reply.result end
  end
  return nil
end

local hover = request("textDocument/hover", 1, 2)
say("hover", hover and hover.contents.value or "none")

-- Line 4 is "#FRUN FRAME": its definition is the FNCT line.
local definition = request("textDocument/definition", 4, 8)
local first = definition and (definition[1] or definition)
say("definition_line", first and first.range and first.range.start.line or -1)

-- After the "#" of line 7.
local completion = request("textDocument/completion", 7, 1)
local labels = {}
for _, item in ipairs(completion and (completion.items or completion) or {}) do
  table.insert(labels, item.label)
end
say("completion", table.concat(labels, ","))

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 20)
say("done", true)
result:close()
vim.cmd("qall!")
