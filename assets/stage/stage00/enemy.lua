-- Stage 0 "Outer Patrol": enemy behaviour.
-- The game calls EnemyN(id, age) for every enemy of kind N each frame and BossN(id, age) for the
-- boss met in stage section N; it moves each enemy by its speed after the call.
-- Only locals and functions are defined at load time: the game's functions exist from the first call.

local PI = math.pi

-- True once every `times` shot intervals of this enemy (shorter intervals under harder rules).
local function Every(id, age, times)
  local period = math.max(1, math.floor(GetShotInterval(id) * times))
  return age % period == 0
end

-- A fan of `count` bullets aimed at the ship, `spread` radians apart.
local function Fan(id, count, spread, factor)
  local aim = GetHomingDegree(id)
  for k = 0, count - 1 do
    SetShot(id, aim + (k - (count - 1) / 2) * spread, factor)
  end
end

-- A ring of `count` bullets turned by `turn` radians.
local function Ring(id, count, turn, factor)
  for k = 0, count - 1 do
    SetShot(id, turn + k * 2 * PI / count, factor)
  end
end

-- Drone: drifts in on a gentle wave; from section 1 on it answers with one aimed shot.
function Enemy0(id, age)
  SetSpeedY(id, math.sin(age / 20) * 1.2)
  if GetStage() >= 1 and age == 60 then
    Fan(id, 1, 0, 1)
  end
end

-- Dart: rushes in, brakes, then dives along the line to the ship.
function Enemy1(id, age)
  if age >= 30 and age < 45 then
    SetSpeedX(id, GetSpeedX(id) * 0.85)
  elseif age == 45 then
    local aim = GetHomingDegree(id)
    local v = GetSpeed(id) * 1.5
    SetSpeedX(id, math.cos(aim) * v)
    SetSpeedY(id, math.sin(aim) * v)
    if GetStage() >= 2 then Fan(id, 3, 0.3, 1) elseif GetStage() == 1 then Fan(id, 1, 0, 1) end
  end
end

-- Turret: drops onto the ground, rides along with it and fires at the ship.
-- param 0 = still falling, 1 = standing on the ground.
function Enemy2(id, age)
  SetSpeedX(id, -GetStageSpeed())
  if GetParam(id) == 0 then
    if CheckGroundHit(id) == 1 then
      SetEnemyY(id, math.floor(GetEnemyY(id) / 32) * 32 - 15)
      SetSpeedY(id, 0)
      SetParam(id, 1)
    else
      SetSpeedY(id, 3)
    end
    return
  end
  local times = 10
  if GetLife(id) < 50 then times = 6 end
  if Every(id, age, times) and GetEnemyX(id) < 620 then
    Fan(id, GetStage() + 1, 0.2, 0.9)
  end
end

-- Carrier: slows down, launches three drones, and flees after a last burst when badly hurt.
-- param: launches in the ones, 10 once the burst has been fired.
function Enemy3(id, age)
  if age < 50 then return end
  local launched = GetParam(id) % 10
  if launched < 3 then SetSpeedX(id, -GetStageSpeed() * 0.4) end
  if age % 70 == 0 and launched < 3 then
    SetEnemy(GetEnemyX(id) - 20, GetEnemyY(id), 0)
    SetParam(id, GetParam(id) + 1)
  end
  if GetLife(id) < 50 and GetParam(id) < 10 then
    Ring(id, 8, age / 10, 0.8)
    SetParam(id, GetParam(id) + 10)
  end
  if launched >= 3 or GetParam(id) >= 10 then SetSpeedX(id, -GetSpeed(id) * 1.5) end
end

-- Boss movement: a slow vertical sway around the row it entered on.
local function Sway(id, age, amount)
  SetSpeedY(id, math.sin(age / 60) * amount)
end

function Boss0(id, age)
  Sway(id, age, 1.0)
  if Every(id, age, 5) then Fan(id, 3, 0.25, 1) end
end

function Boss1(id, age)
  Sway(id, age, 1.2)
  if Every(id, age, 4) then Fan(id, 3, 0.25, 1) end
  if Every(id, age, 12) then Ring(id, 10, age / 30, 0.8) end
end

-- The stage's boss: aimed fans, then a turning two-armed spiral, then darts and a faster spiral.
function Boss2(id, age)
  Sway(id, age, 1.5)
  local life = GetLife(id)
  if life > 66 then
    if Every(id, age, 4) then Fan(id, 3, 0.22, 1.1) end
    if Every(id, age, 12) then Fan(id, 7, 0.18, 0.8) end
  elseif life > 33 then
    if Every(id, age, 1.2) then
      Ring(id, 2, age * 0.09, 0.9)
    end
    if Every(id, age, 6) then Fan(id, 1, 0, 1.4) end
  else
    if Every(id, age, 1.0) then Ring(id, 3, -age * 0.07, 0.9) end
    if Every(id, age, 10) then SetEnemy(GetEnemyX(id), GetEnemyY(id), 1) end
  end
end
